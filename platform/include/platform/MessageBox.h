#pragma once
// Message boxes and questions from code that has no window of its own.
// One process-wide hook shows them: a GUI program installs the Qt hook
// (platform/QtMessageHook.h), which shows a modal box on the GUI thread also
// when the box is raised on another thread (the raising thread waits for the
// answer); without a hook the text goes to standard error and the default
// answer is returned. Tests install a recorder that answers.
#include <functional>
#include <string>

namespace platform {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgResult { Ok, Cancel, Yes, No, Retry };

struct MessageRequest {
    std::string text;
    std::string caption;     // "" = the application's title
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

using MessageHook = std::function<MsgResult(const MessageRequest&)>;

// Installs the hook and returns the one it replaces.
MessageHook SetMessageHook(MessageHook hook);

MsgResult ShowMessageBox(const MessageRequest& request);
// ShowMessage of the class library: text, an OK button.
void ShowMessage(const std::string& text);

}  // namespace platform
