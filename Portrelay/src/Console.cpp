#include "Console.h"

#include <cstdio>

void ConsoleLine(const char* text) { std::fprintf(stdout, "%s\n", text); }

void ConsoleFlush() { std::fflush(stdout); }

void ConsoleText(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
