#pragma once
// Answers message boxes for the length of a test and keeps what they said.
#include <string>
#include <vector>

#include "platform/MessageBox.h"

class MessageBoxRecorder {
public:
    MessageBoxRecorder()
        : m_Previous(platform::SetMessageHook([this](const platform::MessageRequest& r) {
              boxes.push_back(r);
              return platform::MsgResult::Ok;
          })) {}
    ~MessageBoxRecorder() { platform::SetMessageHook(m_Previous); }

    std::vector<platform::MessageRequest> boxes;

private:
    platform::MessageHook m_Previous;
};
