#include "TlxHandler.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tlxdrv.h"

namespace {

constexpr int kPollSliceMs = 10;
constexpr int kFrameBufferSize = 1024;

uint8_t Sum(const uint8_t* bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

// Input that never completes a frame (a babbling line) must still end the
// read: the poll time-out plus the line time of a full frame buffer.
std::chrono::milliseconds WholeReadBound(int pollTimeOutMs, int baud) {
    if (baud <= 0) baud = 9600;
    return std::chrono::milliseconds(pollTimeOutMs + kFrameBufferSize * 10LL * 1000 / baud);
}

}  // namespace

TlxHandler::TlxHandler() : m_Port(std::make_unique<TlxComPort>()) {}

TlxHandler::~TlxHandler() = default;

int TlxHandler::Open(const TLineSettings* settings) {
    if (!settings) return 1;
    Close();
    m_Settings = *settings;

    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,n,8,1", m_Settings.Port, m_Settings.BaudRate);
    if (m_Port->Open(text) != 0) return 3;

    if (m_Settings.Mode == lmModem) {
        m_Port->SetCommandDelay(m_Settings.CommandDelay);
        if (m_Settings.Answer) {
            m_Port->SetConnected(true);
            if (m_Settings.DialString[0]) {
                char answer[128];
                m_Port->SendCommand(m_Settings.DialString, answer, sizeof answer, m_Settings.ConnTimeOut);
            }
        } else {
            // Pseudo-terminals refuse the modem lines; a real modem needs them.
            m_Port->SetRTS(true);
            m_Port->SetDTR(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (m_Port->Dial(m_Settings.InitString, m_Settings.DialString, m_Settings.ConnTimeOut) != 0) {
                m_Port->Close();
                return 4;
            }
        }
        m_Port->Purge();
    }
    m_PollTimeOut = m_Settings.PollTimeOut;
    return 0;
}

int TlxHandler::Close() {
    if (m_Settings.Mode != lmModem) {
        m_Port->Close();
        return 0;
    }
    int result = 1;
    if (m_Port->IsConnected()) result = m_Port->HangUp(m_Settings.HangupString, 10);
    m_Port->Close();
    return result;
}

int TlxHandler::WriteFrame(uint8_t command, uint8_t addressHigh, uint8_t addressLow,
                           const uint8_t* data, int length) {
    if (!m_Port) return -1;
    if (!m_Port->IsOpen()) return 2;
    if (length < 0 || length > FRAME_MAX_DATA || (length > 0 && !data)) return TLX_FAILED;

    uint8_t frame[512] = {};
    frame[0] = FRAME_STX;
    frame[1] = command;
    frame[2] = static_cast<uint8_t>(length + 2);
    frame[3] = addressHigh;
    frame[4] = addressLow;
    if (length > 0) std::memcpy(frame + FRAME_HEADER_SIZE, data, static_cast<size_t>(length));
    frame[FRAME_HEADER_SIZE + length] = Sum(frame + 1, FRAME_HEADER_SIZE - 1 + length);
    m_Port->Write(frame, FRAME_HEADER_SIZE + length + 1);
    return 0;
}

int TlxHandler::ReadFrame(uint8_t* command, uint8_t* addressHigh, uint8_t* addressLow,
                          uint8_t* data, int* length) {
    if (!m_Port) return -1;
    if (!m_Port->IsOpen()) return 2;

    int budget = m_PollTimeOut / kPollSliceMs;
    if (length) *length = 0;
    uint8_t frame[kFrameBufferSize];
    int position = 0;
    int expected = 0;   // 0: Length byte not read yet
    const auto giveUpAt =
        std::chrono::steady_clock::now() + WholeReadBound(m_PollTimeOut, m_Port->LineSettings().baud);

    for (;;) {
        // Never read past the frame: ask only for what it still lacks.
        const int lacking = (expected ? expected : 3) - position;
        uint8_t chunk[kFrameBufferSize];
        const int count = m_Port->ReadUpTo(chunk, lacking);
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                frame[position] = chunk[i];
                if (frame[0] != FRAME_STX) continue;   // noise before STX
                if (position == 2 && !expected) expected = frame[2] + 4;
                ++position;
            }
            if (expected && position >= expected) break;
            if (std::chrono::steady_clock::now() >= giveUpAt) return TLX_ERR_TIMEOUT;
            continue;
        }
        // Only a slice that passes without input uses up the budget (a hung-up
        // line wakes the wait at once but brings nothing: that slice counts).
        if (m_Port->WaitInput(kPollSliceMs) && m_Port->BytesAvailable() > 0) continue;
        if (budget == 0) return TLX_ERR_TIMEOUT;
        --budget;
        if (std::chrono::steady_clock::now() >= giveUpAt) return TLX_ERR_TIMEOUT;
    }

    const int frameLength = frame[2];
    const int dataLength = frameLength >= 2 ? frameLength - 2 : 0;
    if (command) *command = frame[1];
    if (addressHigh) *addressHigh = frame[3];
    if (addressLow) *addressLow = frameLength >= 1 ? frame[4] : 0;
    if (length) *length = dataLength;
    if (data) {
        std::memcpy(data, frame + FRAME_HEADER_SIZE, static_cast<size_t>(dataLength));
        data[dataLength] = 0;
    }
    // A Length below 2 cannot describe an address and a sum: a bad frame.
    if (frameLength < 2) return TLX_ERR_CHECKSUM;
    if (Sum(frame + 1, FRAME_HEADER_SIZE - 1 + dataLength) != frame[FRAME_HEADER_SIZE + dataLength])
        return TLX_ERR_CHECKSUM;
    return (frame[1] & FRAME_ERROR) ? TLX_ERR_DEVICE : TLX_OK;
}
