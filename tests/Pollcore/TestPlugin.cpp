// A connection plug-in built only against Pollcore's public headers, loaded
// by the contract test with dlopen.
#include <atomic>
#include <string>

#include "BaseOnlineConnection.h"

namespace {

// Counted in the constructors and destructors, so the host can check through the exported
// functions that nothing is left alive.
std::atomic<int> g_LivePoints{0};
std::atomic<int> g_LiveConnections{0};

class PluginPoint : public CMeasurePoint {
public:
    explicit PluginPoint(int channel) : m_Channel(channel) { ++g_LivePoints; }
    ~PluginPoint() override { --g_LivePoints; }
    bool IsDigital() const override { return GetMask() != 0; }
    int Channel() const { return m_Channel; }

private:
    int m_Channel;
};

class PluginConnection : public CBaseOnlineConnection {
public:
    PluginConnection() {
        ++g_LiveConnections;
        SetTarget("Plug");
    }
    ~PluginConnection() override { --g_LiveConnections; }

    CMeasurePoint* CreateMeasurePoint(const CPointElement* element) override {
        if (!element) return nullptr;
        // A missing attribute gives channel 0. Text that is not a number makes stoi throw before
        // the point is allocated, so nothing leaks.
        const std::string ch = element->GetAttribute("channel");
        return new PluginPoint(ch.empty() ? 0 : std::stoi(ch));
    }
    bool Connect() override {
        SetConnectionState(csConnected);
        return true;
    }
    bool Disconnect() override {
        SetConnectionState(csDisconnected);
        return true;
    }
    bool ReadMeasurePoint(CMeasurePoint* point, TMeasData* sample) override {
        // The cast holds only for points made by this plug-in's own CreateMeasurePoint; a point of
        // another class must not be polled through this connection.
        sample->value = static_cast<PluginPoint*>(point)->Channel() / point->GetDivisor();
        return true;
    }
    void ShowConnectionSettings() override {}
    void ConnectAndFindDevices() override {}
    const char* GetConnectionName() override { return "Test plug-in"; }
    void LoadConnectionSettings(bool) override {}
    void SaveConnectionSettings() override {}
    const char* GetDescription() override { return "test"; }
    bool IsMultiTargetSupported() override { return true; }
};

}  // namespace

// C linkage keeps the name unmangled, so that dlsym can find it. The caller owns the new
// connection and deletes it through the base class.
extern "C" CBaseOnlineConnection* _CreateInstance() { return new PluginConnection; }
extern "C" int TestPlugin_LivePoints() { return g_LivePoints; }
extern "C" int TestPlugin_LiveConnections() { return g_LiveConnections; }
