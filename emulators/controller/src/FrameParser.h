#pragma once
// Collects request frames from the bytes of a line: bytes before STX are
// dropped, the Length byte gives the frame's size, and a frame left half
// written for too long is dropped so that the next request starts clean.
#include <chrono>
#include <cstdint>
#include <vector>

namespace emulators {

class FrameParser {
public:
    using Clock = std::chrono::steady_clock;
    explicit FrameParser(std::chrono::milliseconds stall = std::chrono::milliseconds(500))
        : m_Stall(stall) {}

    // Adds bytes; whole frames (STX to sum, sum not yet checked) are appended
    // to frames.
    void Feed(const uint8_t* data, size_t size, std::vector<std::vector<uint8_t>>& frames,
              Clock::time_point now = Clock::now());

private:
    std::vector<uint8_t> m_Buffer;
    Clock::time_point m_Last{};
    std::chrono::milliseconds m_Stall;
};

}  // namespace emulators
