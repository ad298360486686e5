/*
 * Sends debug text to an installed capture callback and, if an environment variable asks for it,
 * to standard error. One mutex guards both the callback and the output, so texts from different
 * threads do not mix.
 */
#include "platform/DebugOut.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

DebugCapture& Capture() {
    static DebugCapture c;
    return c;
}

bool StderrWanted() {
    // Evaluated once: later changes to the environment have no effect. Unset, empty and "0" mean
    // off.
    static const bool wanted = [] {
        const char* v = std::getenv(kDebugEnv);
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return wanted;
}

}  // namespace

void OutputDebugString(const std::string& text) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    // Runs with the lock held, so a capture must not call back into this function or
    // SetDebugCapture.
    if (Capture()) Capture()(text);
    if (StderrWanted()) {
        std::fputs(text.c_str(), stderr);
        if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

void SetDebugCapture(DebugCapture capture) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Capture() = std::move(capture);
}

}  // namespace platform
