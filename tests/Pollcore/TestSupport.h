#pragma once
// Shared pieces of the Pollcore tests: an in-process connection with
// scripted reads and points of the stub plug-in.
#include <QCoreApplication>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseOnlineConnection.h"
#include "platform/Convert.h"
#include "platform/DebugOut.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "testsupport/Files.h"
#include "testsupport/Recorders.h"
#include "testsupport/TempDir.h"

namespace testsupport {

// One application object for the whole test program, made on the main thread.
inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "pollcore-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A point of the stub plug-in, with one attribute of its own.
class StubPoint : public CMeasurePoint {
public:
    StubPoint() { ++alive; }
    ~StubPoint() override { --alive; }
    bool IsDigital() const override { return GetMask() != 0; }
    int extra = 0;
    static inline std::atomic<int> alive{0};
};

// A connection whose reads answer from a table: the point id -> value;
// points not in the table fail.
class StubConnection : public CBaseOnlineConnection {
public:
    CMeasurePoint* CreateMeasurePoint(const CPointElement* element) override {
        if (!element || element->GetAttribute("skip") == "1") return nullptr;
        auto* p = new StubPoint;
        const std::string extra = element->GetAttribute("extra");
        if (!extra.empty()) {
            try {
                p->extra = platform::StrToInt(extra);
            } catch (...) {
                delete p;
                throw;
            }
        }
        return p;
    }
    bool Connect() override {
        ++connects;
        if (onConnect) onConnect();
        if (!connectResult) return false;
        SetConnectionState(csConnected);
        return true;
    }
    bool Disconnect() override {
        ++disconnects;
        SetConnectionState(csDisconnected);
        return true;
    }
    bool ReadMeasurePoint(CMeasurePoint* point, TMeasData* sample) override {
        if (onRead) onRead();
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back(point);
        auto it = values.find(point->GetID());
        if (it == values.end()) {
            sample->error = true;
            return false;
        }
        sample->value = it->second;
        return true;
    }
    void ShowConnectionSettings() override {}
    void ConnectAndFindDevices() override {}
    const char* GetConnectionName() override { return "Stub"; }
    void LoadConnectionSettings(bool) override {}
    void SaveConnectionSettings() override {}

    int Pending() const { return m_PendingEvents.load(); }
    void ClearPending() { m_PendingEvents = 0; }

    std::mutex mutex;
    std::map<unsigned short, double> values;
    std::vector<CMeasurePoint*> reads;
    size_t ReadCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return reads.size();
    }

    std::atomic<int> connects{0}, disconnects{0};
    std::atomic<bool> connectResult{true};
    std::function<void()> onConnect, onRead;   // run on the calling thread
};

// A point with the fields the files key and store.
inline StubPoint* MakePoint(unsigned short id, unsigned short group) {
    auto* p = new StubPoint;
    p->SetID(id);
    p->SetGroupID(group);
    return p;
}

}  // namespace testsupport
