#pragma once
// Termination signals of the system's GUI programs (library platform_widgets).
// SIGTERM (kill), SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal
// closed) close the given main window on the GUI thread, as the operator's
// close does, so the program's own shut-down runs once: settings saved, the
// server and the devices let go. A further signal once that close has been
// asked ends the program at once, as the signal's default does. SIGINT and
// SIGHUP that the program was started to ignore (nohup, a background job)
// stay ignored.
class QWidget;

namespace platform {

// Call once, on the GUI thread, with the program's main window.
void CloseOnTerminationSignals(QWidget* window);

}  // namespace platform
