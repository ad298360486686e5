#pragma once
// The arbitrary-rate call behind ApplyLineSettings (see LineSpeed.cpp).

namespace platform {

// Input and output speed set to baud bit/s; false with errno on failure.
bool SetArbitraryLineSpeed(int fd, int baud);

}  // namespace platform
