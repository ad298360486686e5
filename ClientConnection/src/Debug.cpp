/*
 * Builds a trace in one string, from file name and line to the formatted message, and hands it to
 * the debugger output in a single call. A null path or format just leaves its part empty.
 */
#include "Debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/DebugOut.h"

namespace {

// Name part of a path: what follows its last folder separator or drive colon.
const char* NamePart(const char* path) {
    if (!path) return "";
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
    return name;
}

void AppendFormatted(std::string& out, const char* format, va_list args) {
    // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for
    // the second pass.
    va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return;
    // The count excludes the terminating zero: 255 characters still fit in small, 256 take the
    // second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, n);
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    out.append(big.data(), n);
}

}  // namespace

void DebugTrace(const char* sourcePath, int line, const char* format, ...) {
    std::string text;
    char prefix[64];
    const char* name = NamePart(sourcePath);
    text.append(name);
    std::snprintf(prefix, sizeof prefix, " @ %d -> ", line);
    text.append(prefix);
    if (format) {
        va_list args;
        va_start(args, format);
        AppendFormatted(text, format, args);
        va_end(args);
    }
    platform::OutputDebugString(text);
}
