#pragma once
// Recorders that tests put in place of message boxes and the debug sink.
#include <mutex>
#include <string>
#include <vector>

#include "platform/DebugOut.h"
#include "platform/MessageBox.h"

namespace testsupport {

// Records message boxes instead of showing them; every box is answered Ok.
class MessageRecorder {
public:
    MessageRecorder() {
        m_Old = platform::SetMessageHook([this](const platform::MessageRequest& r) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Texts.push_back(r.text);
            m_Requests.push_back(r);
            return platform::MsgResult::Ok;
        });
    }
    ~MessageRecorder() { platform::SetMessageHook(m_Old); }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Texts;
    }
    // Whole requests, captions included.
    std::vector<platform::MessageRequest> Requests() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    platform::MessageHook m_Old;
    std::mutex m_Mutex;
    std::vector<std::string> m_Texts;
    std::vector<platform::MessageRequest> m_Requests;
};

// Records the lines written to the debug sink.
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

}  // namespace testsupport
