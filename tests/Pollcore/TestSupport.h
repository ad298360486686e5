#pragma once
// Shared pieces of the Pollcore tests: a temporary folder, an in-process
// connection with scripted reads, and recorders for messages and traces.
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

namespace testsupport {

class TempDir {
public:
    TempDir() {
        std::string pattern = platform::TempFolder() + "/pollcore-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_Path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

inline void WriteFile(const std::string& path, const std::string& text) {
    if (!platform::WriteFileAtomic(path, text)) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path) {
    std::string s;
    platform::ReadWholeFile(path, s);
    return s;
}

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

// Records message boxes instead of showing them.
class MessageRecorder {
public:
    MessageRecorder() {
        m_Old = platform::SetMessageHook([this](const platform::MessageRequest& r) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Texts.push_back(r.text);
            return platform::MsgResult::Ok;
        });
    }
    ~MessageRecorder() { platform::SetMessageHook(m_Old); }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Texts;
    }

private:
    platform::MessageHook m_Old;
    std::mutex m_Mutex;
    std::vector<std::string> m_Texts;
};

class DebugRecorder {
public:
    DebugRecorder() {
        platform::SetDebugCapture([this](const std::string& s) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Lines.push_back(s);
        });
    }
    ~DebugRecorder() { platform::SetDebugCapture({}); }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
};

// A point with the fields the files key and store.
inline StubPoint* MakePoint(unsigned short id, unsigned short group) {
    auto* p = new StubPoint;
    p->SetID(id);
    p->SetGroupID(group);
    return p;
}

}  // namespace testsupport
