#include "Dispatch.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ClientConnection.h"
#include "Console.h"
#include "LineAccess.h"
#include "ServerConnection.h"
#include "tlxdrv.h"

namespace {

std::uint8_t* Bytes(char* buffer) { return reinterpret_cast<std::uint8_t*>(buffer); }

// Big-endian 16-bit value: bytes 0x03 0x2D give 0x032D, or 813. The casts stop a byte from 0x80 up
// from being sign-extended where char is signed.
int Word(const char* buffer, int offset) {
    return (static_cast<std::uint8_t>(buffer[offset]) << 8) | static_cast<std::uint8_t>(buffer[offset + 1]);
}

const char* StatusText(int status) { return status == MSG_STATUS_OK ? "OK" : "ERROR"; }

// 5-byte reply with the given status.
int ShortReply(char* buffer, std::uint8_t status) {
    buffer[MSG_OFFSET_STATUS] = static_cast<char>(status);
    return MSG_HEADER_SIZE;
}

int DeviceConnect(char* buffer, int received, std::uint64_t connection) {
    if (received < MSG_READ_REQUEST_SIZE) return ShortReply(buffer, MSG_STATUS_ERROR);
    const int port = static_cast<std::uint8_t>(buffer[MSG_OFFSET_PARAM]);
    if (port != 0) line::SetComPort(port);
    return ShortReply(buffer, line::DeviceOpen(connection) ? MSG_STATUS_OK : MSG_STATUS_ERROR);
}

int DeviceDisconnect(char* buffer, int received, std::uint64_t connection) {
    if (received < MSG_READ_REQUEST_SIZE) return ShortReply(buffer, MSG_STATUS_ERROR);
    return ShortReply(buffer, line::DeviceClose(connection) ? MSG_STATUS_OK : MSG_STATUS_ERROR);
}

int SnvtRead(char* buffer, int received, std::uint64_t) {
    if (received < MSG_READ_REQUEST_SIZE) return ShortReply(buffer, MSG_STATUS_ERROR);
    int length = 0;
    if (!line::ReadSNVT(Word(buffer, MSG_OFFSET_PARAM), Bytes(buffer) + MSG_OFFSET_DATA, &length))
        return ShortReply(buffer, MSG_STATUS_ERROR);
    buffer[MSG_OFFSET_STATUS] = static_cast<char>(MSG_STATUS_OK);
    return MSG_HEADER_SIZE + length;
}

int SnvtWrite(char* buffer, int received, std::uint64_t) {
    // Shorter than its layout, or more than one frame carries: refused
    // before the line is touched.
    const int dataLength = received - MSG_HEADER_SIZE;
    if (dataLength < 0 || dataLength > FRAME_MAX_DATA) return ShortReply(buffer, MSG_STATUS_ERROR);
    const bool ok = line::WriteSNVT(Word(buffer, MSG_OFFSET_PARAM), Bytes(buffer) + MSG_OFFSET_DATA, dataLength);
    return ShortReply(buffer, ok ? MSG_STATUS_OK : MSG_STATUS_ERROR);
}

// Asks whether a device has a message waiting. A flag left by an earlier reply answers without
// using the line; otherwise a status read is sent, whose reply may set the flag inside ReadSNVT.
// For device 3 that reads variable 3 * 256 + 45 = 813. The flag is cleared as it is reported, so
// the next request does not see the same mark again.
int MessagePending(char* buffer, int received) {
    if (received < MSG_OFFSET_DATA + 1) return ShortReply(buffer, MSG_STATUS_ERROR);
    const int device = static_cast<std::uint8_t>(buffer[MSG_OFFSET_DATA]);
    if (line::IsPending(device)) {
        line::ClearPending(device);
        buffer[MSG_OFFSET_DATA] = 1;
    } else {
        // The status read's reply may itself carry the mark; its data are not sent.
        int length = 0;
        if (!line::ReadSNVT(device * 256 + SNVT_STATUS_POLL, Bytes(buffer) + MSG_OFFSET_DATA + 1, &length))
            return ShortReply(buffer, MSG_STATUS_ERROR);
        buffer[MSG_OFFSET_DATA] = line::IsPending(device) ? 1 : 0;
        line::ClearPending(device);
    }
    buffer[MSG_OFFSET_STATUS] = static_cast<char>(MSG_STATUS_OK);
    return MSG_HEADER_SIZE + 1;
}

int DataRead(char* buffer, int received, std::uint64_t) {
    if (received < MSG_READ_REQUEST_SIZE) return ShortReply(buffer, MSG_STATUS_ERROR);
    switch (Word(buffer, MSG_OFFSET_PARAM)) {
        case DATA_DEVICE_CONNECTED:
            buffer[MSG_OFFSET_DATA] = line::OpenCount() != 0 ? 1 : 0;
            break;
        case DATA_MESSAGE_PENDING:
            return MessagePending(buffer, received);
        default:
            break;  // byte 5 goes back as received
    }
    buffer[MSG_OFFSET_STATUS] = static_cast<char>(MSG_STATUS_OK);
    return MSG_HEADER_SIZE + 1;
}

int DataWrite(char* buffer, int received, std::uint64_t) {
    if (received < MSG_READ_REQUEST_SIZE) return ShortReply(buffer, MSG_STATUS_ERROR);
    return ShortReply(buffer, MSG_STATUS_OK);
}

struct TCommandEntry {
    std::uint16_t code;
    const char* name;          // console name
    const char* statusFormat;  // status line, with the client and the result
    int (*handler)(char* buffer, int received, std::uint64_t connection);
};

constexpr TCommandEntry kCommands[] = {
    {CMD_DEVICE_CONNECT, "CMD_DEVICE_CONNECT", "DEVICE_CONNECT command received from client on %d -> %s",
     DeviceConnect},
    {CMD_DEVICE_DISCONNECT, "CMD_DEVICE_DISCONNECT",
     "DEVICE_DISCONNECT command received from client on %d -> %s", DeviceDisconnect},
    {CMD_SNVT_READ, "CMD_SNVT_READ", "SNVT_READ command received from client on %d -> %s", SnvtRead},
    {CMD_SNVT_WRITE, "CMD_SNVT_WRITE", "SNVT_WRITE command received from client on %d -> %s", SnvtWrite},
    {CMD_DATA_READ, "CMD_DATA_READ", "DATA_READ command received from client on %d -> %s", DataRead},
    {CMD_DATA_WRITE, "CMD_DATA_WRITE", "DATA_WRITE command received from client on %d -> %s", DataWrite},
};

// The command of a request: received bytes 0 and 1; 0 when fewer came.
int CommandOf(const char* buffer, int received) { return received >= 2 ? Word(buffer, MSG_OFFSET_COMMAND) : 0; }

const TCommandEntry* EntryOf(int command) {
    for (const TCommandEntry& entry : kCommands)
        if (entry.code == command) return &entry;
    return nullptr;
}

}  // namespace

bool NeedsLine(const char* buffer, int received) {
    switch (CommandOf(buffer, received)) {
        case CMD_DEVICE_CONNECT:
        case CMD_DEVICE_DISCONNECT:
        case CMD_SNVT_READ:
        case CMD_SNVT_WRITE:
            return true;
        case CMD_DATA_READ: {
            if (received < MSG_READ_REQUEST_SIZE) return false;
            const int selector = Word(buffer, MSG_OFFSET_PARAM);
            return selector == DATA_DEVICE_CONNECTED || selector == DATA_MESSAGE_PENDING;
        }
        default:
            return false;
    }
}

void WriteCommandLine(const char* buffer, int received) {
    const TCommandEntry* entry = EntryOf(CommandOf(buffer, received));
    if (!entry) {
        ConsoleLine("ServerThread: usCommand: default");
        return;
    }
    char line[64];
    std::snprintf(line, sizeof line, "ServerThread: usCommand: %s", entry->name);
    ConsoleLine(line);
}

int DispatchRequest(char* buffer, int received, int client, std::uint64_t connection) {
    // Bytes not received read as 0, never as what an earlier request left.
    for (int i = received < 0 ? 0 : received; i <= MSG_OFFSET_DATA; ++i) buffer[i] = 0;
    const TCommandEntry* entry = EntryOf(CommandOf(buffer, received));
    if (!entry) {
        LogWindowPrint("Unknown message received from client on %d", client);
        // A failure reply instead of an empty message, which the client would
        // take for a closed connection.
        return ShortReply(buffer, MSG_STATUS_ERROR);
    }
    const int length = entry->handler(buffer, received, connection);
    LogWindowPrint(entry->statusFormat, client, StatusText(static_cast<std::uint8_t>(buffer[MSG_OFFSET_STATUS])));
    return length;
}
