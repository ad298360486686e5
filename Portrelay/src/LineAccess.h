#pragma once
// The controller line as the server sees it: its users, its COM
// port, the per-device pending flags and the frame exchanges through the
// line driver. Touched by the line's own thread only.
//
// The opens are counted for all clients together and for each connection
// (named by its serial number): a connection that ends takes its remaining
// opens with it. A line that fails (its device hung up, its close failed) is
// counted closed or opened anew, never left to serve nobody.
#include <cstdint>

namespace line {

void Reset();                 // closed line, port 0, no flags
void SetComPort(int port);    // takes effect at the next opening
int OpenCount();

// First user opens the line (direct mode), later ones only count; a line
// whose device hung up is closed and opened again first.
bool DeviceOpen(std::uint64_t connection);
// The last user closes it; at 0 nothing happens and the result is true. A
// close that fails still leaves the line closed (the result is false).
bool DeviceClose(std::uint64_t connection);
// The connection is gone: its remaining opens are taken off the count, and
// the line is closed when none are left.
void EndConnection(std::uint64_t connection);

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
