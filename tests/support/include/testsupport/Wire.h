#pragma once
// Byte strings of the server protocol for tests: framed payloads and raw bytes.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace testsupport {

// A payload behind its 4-byte big-endian length.
inline std::string Framed(const std::string& payload) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                    static_cast<char>(n)};
    return out + payload;
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

}  // namespace testsupport
