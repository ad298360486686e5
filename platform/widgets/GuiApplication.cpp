/*
 * Catches exceptions in notify, through which Qt delivers events, so they do not unwind into the
 * event loop; the text goes to the debug output and an error box.
 */
#include "platform/GuiApplication.h"

#include <exception>
#include <string>

#include "platform/DebugOut.h"
#include "platform/MessageBox.h"

namespace platform {
GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void GuiApplication::ShowException(const std::string& text) {
    OutputDebugString("Exception: " + text);
    MessageRequest r;
    r.text = text;
    r.icon = MsgIcon::Error;
    ShowMessageBox(r);
}

bool GuiApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Odottamaton virhe!");
    }
    // After an exception the event counts as not handled.
    return false;
}

}  // namespace platform
