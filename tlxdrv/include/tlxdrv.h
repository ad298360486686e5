#pragma once
// The serial line driver: one process-wide line to the heating controllers,
// opened directly or through a Hayes-type modem, that writes a request frame
// and reads the controller's checksummed reply frame.
//
// Every function returns a 16-bit result code. The first argument of the
// line functions is a line number: 1 is refused with TLX_FAILED, any other
// value addresses the one line. The int after it in TLX_Write, TLX_Read and
// TLX_Close is ignored (callers pass their COM port number there).
#include <cstdint>

#if defined(TLXDRV_BUILDING)
#define TLXDRV_API __attribute__((visibility("default")))
#else
#define TLXDRV_API
#endif

// Result codes.
inline constexpr uint16_t TLX_OK = 0;
inline constexpr uint16_t TLX_FAILED = 0x8000;       // no line, line 1, bad pointer, failed open/close
inline constexpr uint16_t TLX_ERR_NO_PORT = 0xFFFF;  // the line has no port object
inline constexpr uint16_t TLX_ERR_NOT_OPEN = 2;      // the port is not open
inline constexpr uint16_t TLX_ERR_TIMEOUT = 3;       // no complete reply within the poll time-out
inline constexpr uint16_t TLX_ERR_CHECKSUM = 4;      // the reply's sum (or its Length byte) is wrong
inline constexpr uint16_t TLX_ERR_DEVICE = 5;        // the reply has FRAME_ERROR set

// Controller frame: STX, Command, Length (data + 2), AddressHigh, AddressLow,
// data, then the 8-bit sum of every byte after STX.
inline constexpr uint8_t FRAME_STX = 0x02;
inline constexpr uint8_t FRAME_SNVT_READ = 0x81;
inline constexpr uint8_t FRAME_SNVT_WRITE = 0x82;
inline constexpr uint8_t FRAME_ERROR = 0x01;             // reply Command bit 0
inline constexpr uint8_t FRAME_STATUS_MASK = 0x38;       // reply Command bits 3..5
inline constexpr uint8_t FRAME_MESSAGE_PENDING = 0x20;   // status 100: an outgoing message waits
inline constexpr int FRAME_HEADER_SIZE = 5;              // STX .. AddressLow
inline constexpr int FRAME_MAX_DATA = 253;               // Length is one byte
// TLX_Read stores the data and a zero byte: the buffer needs length + 1 bytes.
inline constexpr int TLX_READ_BUFFER_SIZE = FRAME_MAX_DATA + 1;

#pragma pack(push, 1)
struct TDeviceFrame {
    uint8_t STX;
    uint8_t Command;
    uint8_t Length;
    uint8_t AddressHigh;
    uint8_t AddressLow;
    uint8_t Data[FRAME_MAX_DATA + 1];   // data bytes, then the checksum
};
#pragma pack(pop)
static_assert(sizeof(TDeviceFrame) == 259, "frame layout");

extern "C" {

// Creates the line object (replacing an existing one). Always TLX_OK.
TLXDRV_API uint16_t TLX_module_open(void);

// Opens the line on COM port portIndex + 1. Direct mode unless answer is not
// 0 or an init or dial string is given (even empty): then modem mode. Line
// settings come from TLXDRV.INI beside the library. TLX_OK or TLX_FAILED.
TLXDRV_API uint16_t TLX_Open(uint8_t line, uint8_t portIndex, uint8_t answer,
                             const char* initString, const char* dialString,
                             const char* hangupString, int ignored);

// Writes one frame (command, address, length bytes of data; data may be null
// when length is 0). TLX_OK means the frame was handed to the port. After a
// read of the same address timed out, the write first waits for that
// request's late reply, at most until two poll time-outs after the request
// went out, and drops it, so that it is never taken for this one's answer.
TLXDRV_API uint16_t TLX_Write(uint8_t line, int ignored, uint16_t deviceAddr, uint8_t command,
                              const uint8_t* data, uint16_t length);

// Reads one reply frame: after a TLX_Write, only the frame that answers it
// (its address; after a read request, data or FRAME_ERROR); any other frame,
// and the line's echo of the request, is dropped and the read goes on until
// the time-out. ok is required (set to 1 on TLX_OK only); data needs
// room for the data length + 1 bytes (TLX_READ_BUFFER_SIZE covers every
// frame); deviceAddr, command and length may be null. After TLX_OK,
// TLX_ERR_CHECKSUM and TLX_ERR_DEVICE the outputs hold the reply.
// TLX_ERR_NOT_OPEN also when the port's device has hung up: the line must be
// closed and opened again.
TLXDRV_API uint16_t TLX_Read(uint8_t line, int ignored, uint16_t* deviceAddr, uint8_t* command,
                             uint8_t* ok, uint8_t* data, uint16_t* length);

// Closes the line (a modem line hangs up first). TLX_OK or TLX_FAILED.
TLXDRV_API uint16_t TLX_Close(uint8_t line, int ignored);

// Closes the line and destroys the line object. Always TLX_OK.
TLXDRV_API uint16_t TLX_module_close(void);

}  // extern "C"
