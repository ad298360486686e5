#pragma once
// Console lines of the server's threads. A line is one stdio call, so lines
// of two threads never mix. A terminal gets each served request's lines at
// once (ConsoleFlush); a file or a pipe gets them in blocks, and at least
// once a second (ConsoleFlushPending from the main thread's watch).
void ConsoleLine(const char* text);
void ConsoleFlush();
void ConsoleFlushPending();
// Text without a line end, written at once.
void ConsoleText(const char* text);
