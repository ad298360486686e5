#pragma once
// Developer traces tagged with their source file and line, written to the
// debugger output (platform::OutputDebugString) as one piece.

// Writes "<file name> @ <line> -> " followed by the formatted message; only the
// name part of sourcePath is shown.
void DebugTrace(const char* sourcePath, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The caller's own file and line.
#define DEBUG_TRACE(...) DebugTrace(__FILE__, __LINE__, __VA_ARGS__)
