#include "LineAccess.h"

#include <array>
#include <unordered_map>

#include "Debug.h"
#include "ServerConnection.h"
#include "tlxdrv.h"

namespace line {
namespace {

constexpr std::uint8_t kLine = 0;

int g_DeviceOpenCount = 0;
// The opens of each connection that has some; their sum can be below the
// count, as a disconnect lowers the count whoever sends it.
std::unordered_map<std::uint64_t, int> g_ConnectionOpens;
// The driver found the line's device gone: the line is opened anew at the
// next device connect.
bool g_HungUp = false;
int g_ComPort = 0;
std::array<bool, PENDING_DEVICE_COUNT> g_MessagePending{};
void (*g_FrameSentHook)(void*) = nullptr;
void* g_FrameSentContext = nullptr;

bool ValidDevice(int device) { return device >= 0 && device < PENDING_DEVICE_COUNT; }

// A reply frame with the pending mark flags the device that answered;
// addresses beyond the flags are ignored.
void ApplyPendingRule(std::uint8_t command, std::uint16_t replyAddr) {
    if ((command & FRAME_STATUS_MASK) != FRAME_MESSAGE_PENDING) return;
    // The high byte of the address is the device: 813 (0x032D) gives 3.
    const int device = replyAddr >> 8;
    if (ValidDevice(device)) g_MessagePending[device] = true;
    DEBUG_TRACE("VIESTI TULOSSA");
}

// One request frame and its reply; the reply's data go to data.
bool Exchange(std::uint8_t frameCommand, int deviceAddr, const std::uint8_t* out, int outLength,
              std::uint8_t* data, int* length) {
    const std::uint16_t written = TLX_Write(kLine, g_ComPort, static_cast<std::uint16_t>(deviceAddr), frameCommand,
                                            out, static_cast<std::uint16_t>(outLength));
    if (written != TLX_OK) {
        if (written == TLX_ERR_NOT_OPEN && g_DeviceOpenCount > 0) g_HungUp = true;
        return false;
    }
    if (g_FrameSentHook) g_FrameSentHook(g_FrameSentContext);
    std::uint16_t replyAddr = 0;
    std::uint8_t command = 0;
    std::uint8_t ok = 0;
    std::uint16_t replyLength = 0;
    const std::uint16_t read = TLX_Read(kLine, g_ComPort, &replyAddr, &command, &ok, data, &replyLength);
    if (read != TLX_OK) {
        if (read == TLX_ERR_NOT_OPEN && g_DeviceOpenCount > 0) g_HungUp = true;
        return false;
    }
    ApplyPendingRule(command, replyAddr);
    if (length) *length = replyLength;
    return true;
}

// Opens the driver's line in direct mode; nothing is left open on failure.
bool OpenDriverLine() {
    if (TLX_module_open() != TLX_OK) return false;
    // Port 0 (none given yet) asks for index 255, as the byte wraps.
    const auto portIndex = static_cast<std::uint8_t>(g_ComPort - 1);
    if (TLX_Open(kLine, portIndex, 0, nullptr, nullptr, nullptr, 0) != TLX_OK) {
        TLX_module_close();
        return false;
    }
    return true;
}

// Ends the driver's line; counted closed whatever the driver answers.
bool CloseLine() {
    const bool closed = TLX_Close(kLine, g_ComPort) == TLX_OK;
    const bool ended = TLX_module_close() == TLX_OK;
    g_DeviceOpenCount = 0;
    g_ConnectionOpens.clear();
    g_HungUp = false;
    return closed && ended;
}

}  // namespace

void Reset() {
    g_DeviceOpenCount = 0;
    g_ConnectionOpens.clear();
    g_HungUp = false;
    g_ComPort = 0;
    g_MessagePending.fill(false);
}

void SetComPort(int port) { g_ComPort = port; }
int OpenCount() { return g_DeviceOpenCount; }

bool DeviceOpen(std::uint64_t connection) {
    if (g_DeviceOpenCount > 0 && g_HungUp) {
        // The others' opens stay: they are served by the new line.
        const int count = g_DeviceOpenCount;
        auto opens = std::move(g_ConnectionOpens);
        CloseLine();
        if (!OpenDriverLine()) return false;
        g_DeviceOpenCount = count;
        g_ConnectionOpens = std::move(opens);
    } else if (g_DeviceOpenCount == 0 && !OpenDriverLine()) {
        return false;
    }
    ++g_DeviceOpenCount;
    ++g_ConnectionOpens[connection];
    return true;
}

bool DeviceClose(std::uint64_t connection) {
    if (g_DeviceOpenCount == 1) return CloseLine();
    if (g_DeviceOpenCount > 0) {
        --g_DeviceOpenCount;
        const auto it = g_ConnectionOpens.find(connection);
        if (it != g_ConnectionOpens.end() && --it->second == 0) g_ConnectionOpens.erase(it);
    }
    return true;
}

void EndConnection(std::uint64_t connection) {
    const auto it = g_ConnectionOpens.find(connection);
    if (it == g_ConnectionOpens.end()) return;
    const int opens = it->second;
    g_ConnectionOpens.erase(it);
    if (opens >= g_DeviceOpenCount) {
        if (g_DeviceOpenCount > 0) CloseLine();
    } else {
        g_DeviceOpenCount -= opens;
    }
}

bool ReadSNVT(int deviceAddr, std::uint8_t* data, int* length) {
    return Exchange(FRAME_SNVT_READ, deviceAddr, nullptr, 0, data, length);
}

bool WriteSNVT(int deviceAddr, const std::uint8_t* data, int length) {
    // Checked before Exchange narrows the length to 16 bits.
    if (length < 0 || length > FRAME_MAX_DATA) return false;
    // The reply of a write may carry any frame's worth of data: room for all.
    std::uint8_t reply[TLX_READ_BUFFER_SIZE];
    // The reply's data are discarded, but its pending mark still counts.
    return Exchange(FRAME_SNVT_WRITE, deviceAddr, data, length, reply, nullptr);
}

void SetFrameSentHook(void (*hook)(void* context), void* context) {
    g_FrameSentHook = hook;
    g_FrameSentContext = context;
}

// The range test comes first, so an address such as 200 never indexes the array.
bool IsPending(int device) { return ValidDevice(device) && g_MessagePending[device]; }

void ClearPending(int device) {
    if (ValidDevice(device)) g_MessagePending[device] = false;
}

}  // namespace line
