// Linked into every test program. Qt is not built for ThreadSanitizer: the
// locks and atomics inside its libraries are not seen, so its own threads
// (the painting and image thread pools, the event queue a worker posts to)
// look like races. A report is forgiven only when the racing access itself
// is inside Qt (race_top looks at the top frame alone), and the interceptors
// ignore the calls Qt makes (its allocations and frees), since Qt's own
// ordering of them is invisible. A race in the system's own code shows even
// when a slot, a signal or an event handler of Qt lies below it.
extern "C" const char* __tsan_default_suppressions() {
    return "race_top:libQt6Core.so\n"
           "race_top:libQt6Gui.so\n"
           "race_top:libQt6Widgets.so\n"
           "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "called_from_lib:libQt6Widgets.so\n";
}
