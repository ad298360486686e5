#pragma once
// The message hook of GUI programs (library platform_widgets): a modal QMessageBox
// on the GUI thread; raised on another thread, the call blocks until the box
// is answered. Call once after the QApplication exists.
namespace platform {
void InstallQtMessageHook();
}
