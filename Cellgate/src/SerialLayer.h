#pragma once
// The serial port of the GSM modem: opened from a one-line specification,
// set up for the AT dialogue (raw bytes, DTR raised, no handshake unless
// asked for, reads that never wait).
#include <cstddef>
#include <cstdint>

#include "CommDcb.h"

namespace cellgate {

struct sSerPort {
    int handle = -1;
    int isOpen = 0;
    CommDcb commDCB;
    char deviceName[84] = {};
    // Set when a read or write failed (an unplugged adapter, a closed
    // line): the port is gone and must be opened again.
    int lost = 0;
};

// 1 when the port is open and set up, 0 otherwise. Setup failures show
// their message boxes. The port text is cut at "/leave" and "/rts" in a
// copy of its own, so that a later reopen keeps the options.
int SERCOM_OpenPort(const char* specification, sSerPort* port);
void SERCOM_Write(sSerPort* port, size_t length, const void* bytes);
// 1 when it closed an open port.
int SERCOM_ClosePort(sSerPort* port);

// One byte if one is waiting; never waits. A failed read marks the port lost.
bool SERCOM_ReadByte(sSerPort* port, uint8_t& byte);
void SERCOM_SetBreak(sSerPort* port, bool on);

}  // namespace cellgate
