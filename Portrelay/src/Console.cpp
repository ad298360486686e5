#include "Console.h"

#include <unistd.h>

#include <cstdio>

namespace {

bool OnTerminal() {
    static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    return terminal;
}

}  // namespace

void ConsoleLine(const char* text) { std::fprintf(stdout, "%s\n", text); }

void ConsoleFlush() {
    if (OnTerminal()) std::fflush(stdout);
}

void ConsoleFlushPending() { std::fflush(stdout); }

void ConsoleText(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
