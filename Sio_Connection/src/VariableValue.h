#pragma once
// Decoding of a measurement point's value from the data of a device variable.
#include <cstdint>
#include <optional>

namespace sio {

// The signed big-endian number in bytes start..end of the data; a range of
// more than four bytes keeps the last four, and start > end reads the single
// signed byte at start. nullopt when the range does not lie in the data.
std::optional<std::int32_t> DecodeRange(const unsigned char* data, int length, unsigned start,
                                        unsigned end);

// A digital point (mask not 0) reads 10 when on and 0 when off.
std::int32_t ApplyMask(std::int32_t number, int mask);

}  // namespace sio
