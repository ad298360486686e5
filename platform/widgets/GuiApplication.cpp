#include "platform/GuiApplication.h"

#include <exception>
#include <string>

#include "platform/DebugOut.h"
#include "platform/MessageBox.h"

namespace platform {
namespace {

void ShowEscaped(const std::string& text) {
    OutputDebugString("Exception in an event handler: " + text);
    MessageRequest r;
    r.text = text;
    r.icon = MsgIcon::Error;
    ShowMessageBox(r);
}

}  // namespace

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuiApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowEscaped(e.what());
    } catch (...) {
        ShowEscaped("Odottamaton virhe!");
    }
    return false;
}

}  // namespace platform
