// Showing windows has Qt paint through its own thread pool; Qt is not built
// for ThreadSanitizer, so its locks are not seen and its painting looks like
// a race. Nothing of this test's own runs on another thread.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n";
}
