#pragma once
// Console lines of the server's threads. A line is one stdio call, so lines
// of two threads never mix; ConsoleFlush hands what was written to the
// console, once per served request rather than once per line.
void ConsoleLine(const char* text);
void ConsoleFlush();
// Text without a line end, written at once.
void ConsoleText(const char* text);
