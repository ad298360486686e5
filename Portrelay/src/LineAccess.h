#pragma once
// The controller line as the server sees it: its users, its COM
// port, the per-device pending flags and the frame exchanges through the
// line driver. Touched by the line's own thread only.
#include <cstdint>

namespace line {

void Reset();                 // closed line, port 0, no flags
void SetComPort(int port);    // takes effect at the next opening
int OpenCount();

// First user opens the line (direct mode), later ones only count.
bool DeviceOpen();
// The last user closes it; at 0 nothing happens and the result is true.
bool DeviceClose();

// Reads variable deviceAddr into data (it needs TLX_READ_BUFFER_SIZE bytes);
// length receives the data count.
bool ReadSNVT(int deviceAddr, std::uint8_t* data, int* length);
// Writes length bytes (at most FRAME_MAX_DATA) to variable deviceAddr.
bool WriteSNVT(int deviceAddr, const std::uint8_t* data, int length);

// Called after every request frame has left, while its reply is awaited:
// work that would otherwise hold up the line can be done then. None by default.
void SetFrameSentHook(void (*hook)(void* context), void* context);

// Pending flag of a device 0..31; false for any other address.
bool IsPending(int device);
void ClearPending(int device);

}  // namespace line
