#pragma once
// The controller frame on the RS-232 line:
//   STX 0x02, command, length (data + 2), device address, variable index,
//   data, 8-bit sum of every byte after STX.
// A request's command is 0x81 (read) or 0x82 (write). A reply's command byte
// is the controller's own: of it only bit 0, the error bit, and bits 3 to 5,
// whose 100 (0x20) marks an outgoing text message waiting, mean anything to
// the system. This emulator answers every request with 0x00 and those bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emulators {

constexpr uint8_t kFrameStx = 0x02;
constexpr uint8_t kFrameRead = 0x81;
constexpr uint8_t kFrameWrite = 0x82;
constexpr uint8_t kFrameReply = 0x00;
constexpr uint8_t kFrameError = 0x01;
constexpr uint8_t kFrameStatusMask = 0x38;
constexpr uint8_t kFrameMessagePending = 0x20;
constexpr size_t kFrameMaxData = 253;

// Controller variables the system uses.
constexpr uint8_t kVarOldIdentification = 1;   // text with the model number
constexpr uint8_t kVarStatus = 45;             // status poll
constexpr uint8_t kVarSmsAck = 0x37;           // write 0xFE: outgoing record fetched
constexpr uint8_t kVarIdentification = 95;     // 1, name (4), model code (7)
constexpr uint8_t kVarSmsOutStatus = 0x60;     // write 0xFF: outgoing slot free
constexpr uint8_t kVarSmsInStatus = 0x61;      // 0xFF: incoming slot free
constexpr uint8_t kVarSmsIn = 0x62;            // incoming 182-byte record
constexpr uint8_t kVarSmsOut = 0x63;           // outgoing 182-byte record
constexpr uint8_t kSmsSlotFree = 0xFF;
constexpr uint8_t kSmsSlotBusy = 0x01;
constexpr uint8_t kSmsAck = 0xFE;

// 8-bit sum of the bytes.
uint8_t FrameSum(const uint8_t* bytes, size_t count);
// A whole frame: STX, command, length, address, data, sum.
std::vector<uint8_t> BuildFrame(uint8_t command, uint8_t device, uint8_t variable,
                                const std::vector<uint8_t>& data = {});

// The 182-byte text-message record: phone number (21 bytes, zero-terminated)
// and text (161 bytes, zero-terminated, in the controller's alphabet).
constexpr size_t kSmsRecordSize = 182;
constexpr size_t kSmsNumberSize = 21;
constexpr size_t kSmsTextSize = 161;

struct SmsMessage {
    std::string number;   // phone number (ASCII)
    std::string text;     // UTF-8
};

// Latin-1 text to the controller's alphabet and back (byte for byte).
std::string ToControllerAlphabet(const std::string& latin1);
std::string FromControllerAlphabet(const std::string& controllerText);

// Builds a record (number and text cut to their fields; text converted from
// UTF-8 through Latin-1 to the controller's alphabet), and reads one back.
std::vector<uint8_t> EncodeSmsRecord(const SmsMessage& message);
SmsMessage DecodeSmsRecord(const std::vector<uint8_t>& record);

}  // namespace emulators
