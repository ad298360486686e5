/*
 * Counts the line's users and runs each variable read or write as one frame out and one reply in.
 * ReadSNVT and WriteSNVT both go through Exchange, which checks each reply it reads for the
 * pending mark, so an ordinary read or write can set the flag that IsPending reports later. The
 * state is plain globals without a lock, so after Reset the calls must stay on one thread.
 */
#include "LineAccess.h"

#include <array>

#include "Debug.h"
#include "ServerConnection.h"
#include "tlxdrv.h"

namespace line {
namespace {

constexpr std::uint8_t kLine = 0;

int g_DeviceOpenCount = 0;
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
    if (TLX_Write(kLine, g_ComPort, static_cast<std::uint16_t>(deviceAddr), frameCommand, out,
                  static_cast<std::uint16_t>(outLength)) != TLX_OK)
        return false;
    // The hook runs before the reply is read, so it must be brief and must not start an exchange
    // itself.
    if (g_FrameSentHook) g_FrameSentHook(g_FrameSentContext);
    std::uint16_t replyAddr = 0;
    std::uint8_t command = 0;
    std::uint8_t ok = 0;
    std::uint16_t replyLength = 0;
    if (TLX_Read(kLine, g_ComPort, &replyAddr, &command, &ok, data, &replyLength) != TLX_OK) return false;
    ApplyPendingRule(command, replyAddr);
    if (length) *length = replyLength;
    return true;
}

}  // namespace

// Sets variables only, without a driver call, and leaves the frame hook in place.
void Reset() {
    g_DeviceOpenCount = 0;
    g_ComPort = 0;
    g_MessagePending.fill(false);
}

void SetComPort(int port) { g_ComPort = port; }
int OpenCount() { return g_DeviceOpenCount; }

bool DeviceOpen() {
    if (g_DeviceOpenCount == 0) {
        if (TLX_module_open() != TLX_OK) return false;
        // Port 0 (none given yet) asks for index 255, as the byte wraps.
        const auto portIndex = static_cast<std::uint8_t>(g_ComPort - 1);
        if (TLX_Open(kLine, portIndex, 0, nullptr, nullptr, nullptr, 0) != TLX_OK) {
            TLX_module_close();
            return false;
        }
    }
    // Reached only when the line is open, so a failed opening leaves the count at 0 and the next
    // call tries again.
    ++g_DeviceOpenCount;
    return true;
}

bool DeviceClose() {
    if (g_DeviceOpenCount == 1) {
        if (TLX_Close(kLine, g_ComPort) != TLX_OK) {
            TLX_module_close();
            return false;
        }
        if (TLX_module_close() != TLX_OK) return false;
    }
    if (g_DeviceOpenCount > 0) --g_DeviceOpenCount;
    return true;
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
