#pragma once
#include <cstdint>
#include <memory>

#include "LineSettings.h"
#include "TlxComPort.h"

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
    // -1 no port object, 2 port not open, else 0 (a failed port write is not reported).
    int WriteFrame(uint8_t command, uint8_t addressHigh, uint8_t addressLow, const uint8_t* data,
                   int length);
    // -1, 2, or the TLX_ codes 0, 3, 4, 5. data needs the data length + 1 bytes.
    // After a WriteFrame only the frame that answers it is taken: a stray
    // frame (a late reply to an earlier request, another device's, another
    // kind of command's) is dropped and the read goes on.
    int ReadFrame(uint8_t* command, uint8_t* addressHigh, uint8_t* addressLow, uint8_t* data,
                  int* length);

private:
    static constexpr int kInputSize = 1024;

    // Takes the next whole frame out of the input read so far into frame;
    // its length, or 0 when the input holds no whole frame yet.
    int TakeFrame(uint8_t* frame);
    bool AnswersRequest(const uint8_t* frame) const;
    // Reads what the port holds into the input; false when it brought nothing.
    bool ReadInput();

    std::unique_ptr<TlxComPort> m_Port;
    int m_PollTimeOut = 1000;
    TLineSettings m_Settings{};

    // Bytes read from the port and not yet taken as a frame (a reply is read
    // in one piece, so what follows it may come along).
    uint8_t m_Input[kInputSize];
    int m_InputBegin = 0;
    int m_InputEnd = 0;

    // The request the next reply must answer.
    bool m_Expecting = false;
    uint8_t m_RequestCommand = 0;
    uint8_t m_RequestHigh = 0;
    uint8_t m_RequestLow = 0;
};
