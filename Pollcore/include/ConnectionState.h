#pragma once
// State of an online connection (one byte, read by any thread).
#include <cstdint>

enum EConnectionState : std::uint8_t {
    csDisconnected = 0,
    csConnected = 1,
};
