#pragma once
// A point's value in its device variable: a signed big-endian number in the
// point's byte range (value times divisor), or for a digital point the mask
// bits of that number set or cleared. Decoding is the reader's side of it.
#include <cstdint>
#include <vector>

#include "emulators/ControllerEmulator.h"

namespace emulators {

// Writes the value into bytes (grown to fit).
void EncodePoint(const PointInfo& point, double value, std::vector<uint8_t>& bytes);
// The number a reader builds from the range: first byte signed, the rest
// ORed in; only the last four bytes of a longer range count; a start past
// the end reads the single byte at the start. False when bytes are too short.
bool DecodeRaw(const PointInfo& point, const std::vector<uint8_t>& bytes, int32_t& raw);
// Raw number through the mask (10 or 0) and the divisor.
double RawToValue(const PointInfo& point, int32_t raw);

}  // namespace emulators
