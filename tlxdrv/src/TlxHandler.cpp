#include "TlxHandler.h"

#include <algorithm>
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
    m_InputBegin = m_InputEnd = 0;
    m_Expecting = false;
    m_LateReplies.clear();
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

    AwaitLateReply(addressHigh, addressLow);

    uint8_t* frame = m_Request;
    frame[0] = FRAME_STX;
    frame[1] = command;
    frame[2] = static_cast<uint8_t>(length + 2);
    frame[3] = addressHigh;
    frame[4] = addressLow;
    if (length > 0) std::memcpy(frame + FRAME_HEADER_SIZE, data, static_cast<size_t>(length));
    frame[FRAME_HEADER_SIZE + length] = Sum(frame + 1, FRAME_HEADER_SIZE - 1 + length);
    // Whatever came before the request answers something else: the port's
    // write purges its queue, and the input read so far goes with it.
    m_InputBegin = m_InputEnd = 0;
    m_Expecting = true;
    m_RequestLength = FRAME_HEADER_SIZE + length + 1;
    m_EchoSeen = false;
    m_Port->Write(frame, m_RequestLength);
    m_RequestSentAt = Clock::now();
    return 0;
}

TlxHandler::FrameRole TlxHandler::RoleOf(const uint8_t* frame, int frameLength) {
    if (!m_Expecting) return FrameRole::Reply;
    // A line that echoes what it is sent (a two-wire adapter, a modem in
    // command state) gives the request back once before any reply.
    if (!m_EchoSeen && frameLength == m_RequestLength &&
        std::memcmp(frame, m_Request, static_cast<size_t>(frameLength)) == 0) {
        m_EchoSeen = true;
        return FrameRole::Echo;
    }
    // A frame too short to carry an address is reported as a bad frame.
    if (frame[2] < 2) return FrameRole::Reply;
    if (frame[3] != m_Request[3] || frame[4] != m_Request[4]) return FrameRole::Stray;
    // Only the address, the error bit and the status bits of a reply's
    // Command byte are the protocol's; a read's reply carries the variable's
    // bytes unless it reports an error.
    if (m_Request[1] == FRAME_SNVT_READ && frame[2] == 2 && !(frame[1] & FRAME_ERROR))
        return FrameRole::Stray;
    return FrameRole::Reply;
}

void TlxHandler::RememberTimedOutRequest() {
    if (!m_Expecting) return;
    const LateReply late{m_Request[3], m_Request[4], m_RequestSentAt + 2 * std::chrono::milliseconds(m_PollTimeOut)};
    for (LateReply& r : m_LateReplies)
        if (r.addressHigh == late.addressHigh && r.addressLow == late.addressLow) {
            r = late;
            return;
        }
    m_LateReplies.push_back(late);
}

void TlxHandler::ForgetLateReply(uint8_t addressHigh, uint8_t addressLow) {
    m_LateReplies.erase(std::remove_if(m_LateReplies.begin(), m_LateReplies.end(),
                                       [&](const LateReply& r) {
                                           return r.addressHigh == addressHigh && r.addressLow == addressLow;
                                       }),
                        m_LateReplies.end());
}

void TlxHandler::ForgetLateReply(const uint8_t* frame) {
    if (frame[2] >= 2) ForgetLateReply(frame[3], frame[4]);
}

bool TlxHandler::AwaitsLateReply(uint8_t addressHigh, uint8_t addressLow) const {
    return std::any_of(m_LateReplies.begin(), m_LateReplies.end(), [&](const LateReply& r) {
        return r.addressHigh == addressHigh && r.addressLow == addressLow;
    });
}

void TlxHandler::AwaitLateReply(uint8_t addressHigh, uint8_t addressLow) {
    const auto now = Clock::now();
    m_LateReplies.erase(std::remove_if(m_LateReplies.begin(), m_LateReplies.end(),
                                       [now](const LateReply& r) { return r.until <= now; }),
                        m_LateReplies.end());
    const auto late = std::find_if(m_LateReplies.begin(), m_LateReplies.end(), [&](const LateReply& r) {
        return r.addressHigh == addressHigh && r.addressLow == addressLow;
    });
    if (late == m_LateReplies.end()) return;
    const Clock::time_point until = late->until;

    // No request is out: every frame that comes now is late.
    uint8_t frame[kFrameBufferSize];
    while (AwaitsLateReply(addressHigh, addressLow)) {
        if (TakeFrame(frame) > 0) {
            ForgetLateReply(frame);
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            ForgetLateReply(addressHigh, addressLow);
            break;
        }
        if (m_Port->WaitInput(static_cast<int>(left.count())) && !ReadInput())
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollSliceMs));   // hung up
    }
}

int TlxHandler::TakeFrame(uint8_t* frame) {
    // Every byte before an STX is noise.
    while (m_InputBegin < m_InputEnd && m_Input[m_InputBegin] != FRAME_STX) ++m_InputBegin;
    const int have = m_InputEnd - m_InputBegin;
    if (have < 3) return 0;
    const int frameLength = m_Input[m_InputBegin + 2] + 4;
    if (have < frameLength) return 0;
    std::memcpy(frame, m_Input + m_InputBegin, static_cast<size_t>(frameLength));
    m_InputBegin += frameLength;
    return frameLength;
}

bool TlxHandler::ReadInput() {
    if (m_InputBegin == m_InputEnd) m_InputBegin = m_InputEnd = 0;
    if (m_InputEnd == kInputSize) {
        // Full: keep the begun frame (it is shorter than the buffer), or
        // nothing when no frame has begun.
        std::memmove(m_Input, m_Input + m_InputBegin, static_cast<size_t>(m_InputEnd - m_InputBegin));
        m_InputEnd -= m_InputBegin;
        m_InputBegin = 0;
    }
    const int count = m_Port->ReadUpTo(m_Input + m_InputEnd, kInputSize - m_InputEnd);
    if (count <= 0) return false;
    m_InputEnd += count;
    return true;
}

int TlxHandler::ReadFrame(uint8_t* command, uint8_t* addressHigh, uint8_t* addressLow,
                          uint8_t* data, int* length) {
    if (!m_Port) return -1;
    if (!m_Port->IsOpen()) return 2;
    if (length) *length = 0;

    // Only time that passes without input uses up the poll time-out: with
    // 500 ms, 51 empty slices of 10 ms in a row end the read.
    auto emptyLeft = std::chrono::milliseconds((m_PollTimeOut / kPollSliceMs + 1) * kPollSliceMs);
    const auto giveUpAt = Clock::now() + WholeReadBound(m_PollTimeOut, m_Port->LineSettings().baud);

    uint8_t frame[kFrameBufferSize];
    for (;;) {
        const int frameLength = TakeFrame(frame);
        if (frameLength > 0) {
            const FrameRole role = RoleOf(frame, frameLength);
            if (role == FrameRole::Reply) break;
            if (role == FrameRole::Stray) ForgetLateReply(frame);
            continue;   // go on reading
        }
        const auto now = Clock::now();
        if (now >= giveUpAt || emptyLeft.count() <= 0) {
            RememberTimedOutRequest();
            return TLX_ERR_TIMEOUT;
        }
        const auto wait = std::min(emptyLeft, std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - now));
        const bool readable = m_Port->WaitInput(static_cast<int>(wait.count()) + 1);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - now);
        if (readable && ReadInput()) continue;
        if (!readable) {
            emptyLeft -= std::max(waited, wait);
            continue;
        }
        // Readable but nothing to read: the device hung up (an adapter
        // unplugged, the far end of a pseudo-terminal closed). No reply can
        // come through it; the caller must open the line anew.
        return TLX_ERR_NOT_OPEN;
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
