// Linked into every test program. Qt is not built for ThreadSanitizer: the
// locks and atomics inside its libraries are not seen, so its own threads
// (the painting and image thread pools, the event queue a worker posts to)
// look like races. Reports whose stacks run through Qt's libraries are
// suppressed; races in the system's own code still show.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n";
}
