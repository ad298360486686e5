// Qt's own locks are not seen by ThreadSanitizer, so the event queue that the
// worker posts to and the GUI thread's dialog loop reads looks like a race.
extern "C" const char* __tsan_default_suppressions() {
    return "race:QArrayData::reallocateUnaligned\n";
}
