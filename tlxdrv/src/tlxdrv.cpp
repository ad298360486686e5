// The exported plain functions over the one process-wide line object.
#include "tlxdrv.h"

#include <memory>
#include <string>

#include "LineSettings.h"
#include "TlxHandler.h"
#include "platform/Process.h"

namespace {

// Null outside TLX_module_open() and TLX_module_close(), and the line functions then return
// TLX_FAILED. Their line argument selects nothing: each value except kRefusedLine reaches this
// same object.
std::unique_ptr<TlxHandler> g_Line;

// The line number that no caller may use.
constexpr uint8_t kRefusedLine = 1;

// TLXDRV.INI lives beside the library, in the folder it was loaded from.
std::string IniPath() {
    return platform::ModuleFolder(reinterpret_cast<const void*>(&TLX_Open)) + "/TLXDRV.INI";
}

}  // namespace

extern "C" {

uint16_t TLX_module_open(void) {
    // Assignment alone would build the new handler before destroying the old one, so a repeated
    // open closes the old line first.
    if (g_Line) TLX_module_close();
    g_Line = std::make_unique<TlxHandler>();
    return TLX_OK;
}

uint16_t TLX_module_close(void) {
    if (g_Line) {
        g_Line->Close();
        g_Line.reset();
    }
    return TLX_OK;
}

uint16_t TLX_Open(uint8_t line, uint8_t portIndex, uint8_t answer, const char* initString,
                  const char* dialString, const char* hangupString, int /*ignored*/) {
    if (!g_Line || line == kRefusedLine) return TLX_FAILED;
    const TLineSettings settings =
        BuildLineSettings(portIndex, answer, initString, dialString, hangupString, IniPath());
    if (g_Line->Open(&settings) != 0) {
        // Only the line is closed; the handler stays, so TLX_Open() can be called again without
        // another TLX_module_open().
        g_Line->Close();
        return TLX_FAILED;
    }
    return TLX_OK;
}

uint16_t TLX_Write(uint8_t line, int /*ignored*/, uint16_t deviceAddr, uint8_t command,
                   const uint8_t* data, uint16_t length) {
    // Null data is accepted for a frame without data, when length is 0.
    if (!g_Line || line == kRefusedLine || (!data && length != 0)) return TLX_FAILED;
    // The Length byte cannot describe more.
    if (length > FRAME_MAX_DATA) return TLX_FAILED;
    // The address is split high byte first: 0x1234 goes out as 0x12 and 0x34, and TLX_Read() joins
    // the two the same way.
    const int result = g_Line->WriteFrame(command, static_cast<uint8_t>(deviceAddr >> 8),
                                          static_cast<uint8_t>(deviceAddr & 0xFF), data, length);
    return static_cast<uint16_t>(result);
}

uint16_t TLX_Read(uint8_t line, int /*ignored*/, uint16_t* deviceAddr, uint8_t* command,
                  uint8_t* ok, uint8_t* data, uint16_t* length) {
    if (!g_Line || line == kRefusedLine || !data || !ok) return TLX_FAILED;
    uint8_t replyCommand = 0, high = 0, low = 0;
    int dataLength = 0;
    const int result = g_Line->ReadFrame(&replyCommand, &high, &low, data, &dataLength);
    // A checksum or device error still hands over command and address; other failures leave the
    // caller's values untouched.
    if (result == TLX_OK || result == TLX_ERR_CHECKSUM || result == TLX_ERR_DEVICE) {
        if (command) *command = replyCommand;
        if (deviceAddr) *deviceAddr = static_cast<uint16_t>(high << 8 | low);
    }
    // A time-out also reports its data length, though no command or address.
    if (length && (result == TLX_OK || result == TLX_ERR_CHECKSUM || result == TLX_ERR_DEVICE ||
                   result == TLX_ERR_TIMEOUT))
        *length = static_cast<uint16_t>(dataLength);
    // Never cleared here, so a caller that tests it must zero it before the call.
    if (result == TLX_OK) *ok = 1;
    return static_cast<uint16_t>(result);
}

uint16_t TLX_Close(uint8_t line, int /*ignored*/) {
    if (!g_Line || line == kRefusedLine) return TLX_FAILED;
    return g_Line->Close() == 0 ? TLX_OK : TLX_FAILED;
}

}  // extern "C"
