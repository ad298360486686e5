/*
 * Gathers a frame across calls in m_Buffer, which is either empty or starts with STX.
 */
#include "FrameParser.h"

#include "emulators/ControllerFrame.h"

namespace emulators {

void FrameParser::Feed(const uint8_t* data, size_t size, std::vector<std::vector<uint8_t>>& frames,
                       Clock::time_point now) {
    // The pause is measured between calls, before the new bytes are looked at.
    if (!m_Buffer.empty() && now - m_Last > m_Stall) m_Buffer.clear();
    m_Last = now;
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (m_Buffer.empty() && b != kFrameStx) continue;
        m_Buffer.push_back(b);
        if (m_Buffer.size() == 3 && m_Buffer[2] < 2) {
            // No frame has a Length below 2: this STX was noise.
            m_Buffer.clear();
            continue;
        }
        // Length leaves out STX, command, itself and the sum, hence the 4.
        if (m_Buffer.size() >= 3 && m_Buffer.size() == static_cast<size_t>(m_Buffer[2]) + 4) {
            frames.push_back(std::move(m_Buffer));
            // A moved-from vector has no guaranteed content.
            m_Buffer.clear();
        }
    }
}

}  // namespace emulators
