#pragma once
// Whole-file reads and writes for tests.
#include <stdexcept>
#include <string>

#include "platform/Files.h"

namespace testsupport {

inline void WriteFile(const std::string& path, const std::string& text) {
    if (!platform::WriteFileAtomic(path, text)) throw std::runtime_error("cannot write " + path);
}

// The file's bytes; "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::string s;
    platform::ReadWholeFile(path, s);
    return s;
}

}  // namespace testsupport
