// A connection plug-in for the viewer's start-up tests. PLUGIN_TAG names it
// in the probe's log; PLUGIN_NAME and PLUGIN_DESCRIPTION are what it reports.
// NO_EXPORT builds a library without the export, NULL_INSTANCE one whose
// export gives no object.
#include <thread>

#include "BaseOnlineConnection.h"
#include "Probe.h"

namespace {

// A std::string so that the entries can be joined with +. It is initialised while the library
// loads, before _CreateInstance can be called.
const std::string kTag = PLUGIN_TAG;

// Reads the knobs at each call, so a test can change the behaviour of a plug-in that is already
// loaded.
class TTestConnection : public CBaseOnlineConnection {
public:
    TTestConnection() { ProbeRecord(kTag + ":create"); }
    ~TTestConnection() override { ProbeRecord(kTag + ":destroy"); }

    CMeasurePoint* CreateMeasurePoint(const CPointElement*) override { return nullptr; }
    // Thread and event are recorded before the knob is tested, so a refused attempt shows in the
    // log too. The state changes only on success.
    bool Connect() override {
        ProbeSetWorkerThread(std::this_thread::get_id());
        ProbeRecord(kTag + ":Connect");
        if (!Knobs().connectResult) return false;
        SetConnectionState(csConnected);
        return true;
    }
    bool Disconnect() override {
        ProbeSetWorkerThread(std::this_thread::get_id());
        ProbeRecord(kTag + ":Disconnect");
        SetConnectionState(csDisconnected);
        return true;
    }
    // Marks the sample as faulty and leaves its value and time untouched.
    bool ReadMeasurePoint(CMeasurePoint*, TMeasData* sample) override {
        sample->error = true;
        return false;
    }
    void ShowConnectionSettings() override { ProbeRecord(kTag + ":ShowConnectionSettings"); }
    void ConnectAndFindDevices() override {}
    const char* GetConnectionName() override { return PLUGIN_NAME; }
    // The path is logged as it stands at this moment, which shows whether the ini file was set
    // before the call.
    void LoadConnectionSettings(bool autoStart) override {
        ProbeRecord(kTag + ":LoadConnectionSettings(" + (autoStart ? "1" : "0") + ") " + GetIniFile());
    }
    void Load(const std::string& target, bool autoStart) override {
        ProbeRecord(kTag + ":Load(" + target + "," + (autoStart ? "1" : "0") + ")");
    }
    void SaveConnectionSettings() override { ProbeRecord(kTag + ":SaveConnectionSettings"); }
    bool IsPortrelayRequired() override { return Knobs().portrelayRequired; }
    // The client is stored before the event is logged, so whoever sees the entry can already read
    // the pointer.
    void SetClientConnection(void* client) override {
        ProbeSetClient(client);
        ProbeRecord(kTag + ":SetClientConnection");
    }
    bool IsTextbenchSupported() override { return Knobs().textbenchSupported; }
    bool IsMultiTargetSupported() override { return true; }
    const char* GetDescription() override { return PLUGIN_DESCRIPTION; }
};

}  // namespace

#ifndef NO_EXPORT
// C linkage keeps the name unmangled for lookup by plain text, and default visibility exports it
// even from a library built with hidden symbols.
extern "C" __attribute__((visibility("default"))) CBaseOnlineConnection* _CreateInstance() {
#ifdef NULL_INSTANCE
    return nullptr;
#else
    // Ownership passes to the caller; nothing in the plug-in deletes the object.
    return new TTestConnection;
#endif
}
#endif
