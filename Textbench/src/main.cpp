// Textbench, the SMS simulator.
#include <exception>

#include "CakeCom.h"
#include "MainForm.h"
#include "WorkerPool.h"
#include "platform/GuiApplication.h"
#include "platform/QtMessageHook.h"
#include "platform/TerminationSignals.h"

int main(int argc, char** argv) {
    // An exception out of a handler is shown and the simulator goes on.
    platform::GuiApplication app(argc, argv);
    // The title of the application window, by which the viewer finds it.
    QApplication::setApplicationName(QString::fromUtf8("SMS Simulaattori"));
    platform::InstallQtMessageHook();
    KeepQtWorkerPoolFixed();
    // The program's components, as the program carries them.
    CakeCom::Register();
    try {
        TMainForm window(TTextbenchOptions::FromProcess(argc, argv));
        if (!window.FormCreate()) return 0;
        window.show();
        // kill, Ctrl+C and a closed terminal close the window as the operator does.
        platform::CloseOnTerminationSignals(&window);
        app.exec();
    } catch (const std::exception& e) {
        // An exception that reaches the entry is shown and ends the program.
        platform::GuiApplication::ShowException(e.what());
    }
    return 0;
}
