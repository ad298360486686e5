/*
 * Passes a message request to the installed hook, or prints it to standard error and picks a
 * default answer when there is none. The hook lives in one slot guarded by a mutex, and setting a
 * new one hands back the old so that the caller can restore it.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}

MessageHook& Hook() {
    static MessageHook h;
    return h;
}

// Without a hook nobody can answer: the first button is taken, as a box
// confirmed with Enter would.
MsgResult DefaultAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    }
    // Reached for a value outside the enum.
    return MsgResult::Ok;
}

}  // namespace

MessageHook SetMessageHook(MessageHook hook) {
    std::lock_guard<std::mutex> lock(HookMutex());
    MessageHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

MsgResult ShowMessageBox(const MessageRequest& request) {
    MessageHook hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        // Copied so that the hook runs without the lock and may itself show a box or set another
        // hook.
        hook = Hook();
    }
    if (hook) return hook(request);
    if (!request.caption.empty())
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    else
        std::fprintf(stderr, "%s\n", request.text.c_str());
    return DefaultAnswer(request.buttons);
}

void ShowMessage(const std::string& text) {
    MessageRequest r;
    r.text = text;
    ShowMessageBox(r);
}

}  // namespace platform
