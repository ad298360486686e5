#pragma once
// The line settings record of the serial layer, in the form of the Windows
// device control block, and its mode-string builder ("baud=9600 parity=N
// data=8 stop=1", or the older "9600,n,8,1").
#include <string>

namespace cellgate {

enum { NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4 };
enum { ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2 };
enum { DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2 };
enum { RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2, RTS_CONTROL_TOGGLE = 3 };

struct CommDcb {
    unsigned long BaudRate = 9600;
    unsigned fBinary = 1;
    unsigned fParity = 0;
    unsigned fOutxCtsFlow = 0;
    unsigned fOutxDsrFlow = 0;
    unsigned fDtrControl = DTR_CONTROL_ENABLE;
    unsigned fDsrSensitivity = 0;
    unsigned fTXContinueOnXoff = 0;
    unsigned fOutX = 0;
    unsigned fInX = 0;
    unsigned fErrorChar = 0;
    unsigned fNull = 0;
    unsigned fRtsControl = RTS_CONTROL_ENABLE;
    unsigned fAbortOnError = 0;
    unsigned ByteSize = 8;
    unsigned Parity = NOPARITY;
    unsigned StopBits = ONESTOPBIT;
    char XonChar = 0x11;
    char XoffChar = 0x13;
};

// Adjusts only what the text names, except that flow control (XON/XOFF and
// hardware) is switched off and 110 bit/s takes two stop bits. A leading
// device name ("COM3" or "COM3:") is allowed. False on any word or value it
// does not know; dcb is then unchanged.
bool BuildCommDcb(const std::string& mode, CommDcb& dcb);

}  // namespace cellgate
