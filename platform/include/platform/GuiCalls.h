#pragma once
// Calls that other threads need carried out on the GUI thread (library
// platform_qt). In place of the class library's synchronised thread calls.
//
// A GUI thread that waits for a worker must not deadlock with a worker that
// waits for the GUI thread: GuiWait runs the calls handed to RunOnGuiThread
// while it waits, and nothing else (no user input is processed).
#include <functional>

namespace platform {

// Runs fn on the GUI thread and returns when it has run. Called on the GUI
// thread itself (or before a QCoreApplication exists) it runs fn at once.
void RunOnGuiThread(const std::function<void()>& fn);

// On the GUI thread: waits until done() is true or timeoutMs passes (-1: no
// limit), carrying out RunOnGuiThread calls meanwhile. Returns done().
// done() is checked after every such call and whenever WakeGuiWaits is called.
bool GuiWait(const std::function<bool()>& done, int timeoutMs);

// Wakes every GuiWait so it checks its condition again.
void WakeGuiWaits();

bool IsGuiThread();

}  // namespace platform
