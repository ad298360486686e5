#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "LineSettings.h"
#include "TlxComPort.h"
#include "tlxdrv.h"

// The one line to the controllers: its COM port, its settings and the frame
// exchange.
class TlxHandler {
public:
    TlxHandler();
    ~TlxHandler();
    TlxHandler(const TlxHandler&) = delete;
    TlxHandler& operator=(const TlxHandler&) = delete;

    // 0 open; 1 no settings; 3 the port did not open; 4 the modem did not connect.
    int Open(const TLineSettings* settings);
    // 0 closed (a modem line: hung up as well); 1 the hang-up failed.
    int Close();
    // -1 no port object, 2 port not open, else 0 (a failed port write is not
    // reported). Waits first for the late reply of a timed-out request of the
    // same address, at most until two poll time-outs after that request.
    int WriteFrame(uint8_t command, uint8_t addressHigh, uint8_t addressLow, const uint8_t* data,
                   int length);
    // -1, 2, or the TLX_ codes 0, 3, 4, 5. data needs the data length + 1 bytes.
    // After a WriteFrame only the frame that answers it is taken: its
    // address, and after a read request data or the error bit. A stray frame
    // (a late reply to an earlier request, another device's, a read request's
    // reply without data) and the line's echo of the request are dropped and
    // the read goes on.
    int ReadFrame(uint8_t* command, uint8_t* addressHigh, uint8_t* addressLow, uint8_t* data,
                  int* length);

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kInputSize = 1024;

    enum class FrameRole { Reply, Echo, Stray };

    // Takes the next whole frame out of the input read so far into frame;
    // its length, or 0 when the input holds no whole frame yet.
    int TakeFrame(uint8_t* frame);
    FrameRole RoleOf(const uint8_t* frame, int frameLength);
    // Reads what the port holds into the input; false when it brought nothing.
    bool ReadInput();

    // A request that timed out may still be answered: until its deadline a
    // new request of the same address waits for that late reply (and drops
    // it) before it goes out, so the late reply is never taken for its own.
    void RememberTimedOutRequest();
    void ForgetLateReply(uint8_t addressHigh, uint8_t addressLow);
    void ForgetLateReply(const uint8_t* frame);
    bool AwaitsLateReply(uint8_t addressHigh, uint8_t addressLow) const;
    void AwaitLateReply(uint8_t addressHigh, uint8_t addressLow);

    std::unique_ptr<TlxComPort> m_Port;
    int m_PollTimeOut = 1000;
    TLineSettings m_Settings{};

    // Bytes read from the port and not yet taken as a frame (a reply is read
    // in one piece, so what follows it may come along).
    uint8_t m_Input[kInputSize];
    int m_InputBegin = 0;
    int m_InputEnd = 0;

    // The request the next reply must answer, as it went out, and whether
    // the line's echo of it has been passed over.
    bool m_Expecting = false;
    uint8_t m_Request[FRAME_HEADER_SIZE + FRAME_MAX_DATA + 1];
    int m_RequestLength = 0;
    bool m_EchoSeen = false;
    Clock::time_point m_RequestSentAt;

    struct LateReply {
        uint8_t addressHigh;
        uint8_t addressLow;
        Clock::time_point until;
    };
    // Each lives two poll time-outs from its request: a few at the most.
    std::vector<LateReply> m_LateReplies;
};
