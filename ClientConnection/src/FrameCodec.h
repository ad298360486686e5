#pragma once
// The 4-byte big-endian length in front of every framed message, and the
// mapping of socket errors to the module's result codes; shared by the
// blocking receive and the server's incremental one.
#include <cstdint>

inline void EncodeMessageLength(std::uint32_t length, unsigned char* out) {
    out[0] = static_cast<unsigned char>(length >> 24);
    out[1] = static_cast<unsigned char>(length >> 16);
    out[2] = static_cast<unsigned char>(length >> 8);
    out[3] = static_cast<unsigned char>(length);
}

inline std::uint32_t DecodeMessageLength(const unsigned char* in) {
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
           std::uint32_t{in[3]};
}

// errno of a failed receive or send: ERR_SOCKET_DISCONNECTED for a reset
// (ECONNRESET, EPIPE), else ERR_SOCKET_READ / ERR_SOCKET_WRITE.
int MapReceiveError(int error);
int MapSendError(int error);
