#pragma once
// Console lines of the server's threads. A line is one stdio call, so lines
// of two threads never mix. A terminal gets each served request's lines at
// once (ConsoleFlush); a file or a pipe gets them in blocks, and within a
// second of their writing (ConsoleFlushPending from the main thread's watch).
//
// When standard output is a file opened for appending (the viewer starts the
// server so, with its log), the file is kept small: once it reaches
// CONSOLE_LOG_LIMIT bytes it becomes NAME.1 (replacing the older one) and
// the lines go on in a new NAME. Checked at start and at each
// ConsoleFlushPending.
constexpr long CONSOLE_LOG_LIMIT = 1024 * 1024;

void ConsoleLine(const char* text);
void ConsoleFlush();
void ConsoleFlushPending();
// Text without a line end, written at once.
void ConsoleText(const char* text);
