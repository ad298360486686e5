// Plotwatch, the trend viewer.
#include <exception>

#include "Main.h"
#include "platform/GuiApplication.h"
#include "platform/QtMessageHook.h"
#include "platform/TerminationSignals.h"

int main(int argc, char** argv) {
    // An exception out of a handler is shown and the viewer goes on.
    platform::GuiApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8("Tarvix Trend"));
    platform::InstallQtMessageHook();
    try {
        TMainTrendiForm window(TViewerOptions::FromProcess(argc, argv));
        window.FormCreate();
        window.show();
        // kill, Ctrl+C and a closed terminal close the window as the operator does.
        platform::CloseOnTerminationSignals(&window);
        // A start-up that asked to end shows the window once and leaves;
        // the destructor still frees everything in its order.
        if (window.TerminateRequested()) {
            QApplication::processEvents();
            return 0;
        }
        app.exec();
    } catch (const std::exception& e) {
        // An exception that reaches the entry is shown and ends the program.
        platform::GuiApplication::ShowException(e.what());
    }
    return 0;
}
