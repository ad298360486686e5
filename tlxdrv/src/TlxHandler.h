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
    int ReadFrame(uint8_t* command, uint8_t* addressHigh, uint8_t* addressLow, uint8_t* data,
                  int* length);

private:
    std::unique_ptr<TlxComPort> m_Port;
    int m_PollTimeOut = 1000;
    TLineSettings m_Settings{};
};
