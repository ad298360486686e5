#include "VariableValue.h"

namespace sio {

std::optional<std::int32_t> DecodeRange(const unsigned char* data, int length, unsigned start,
                                        unsigned end) {
    if (length <= 0 || end >= static_cast<unsigned>(length) || start >= static_cast<unsigned>(length))
        return std::nullopt;
    // Unsigned arithmetic: bytes shifted out at the top are dropped, as the
    // controller's 32-bit register would drop them.
    std::uint32_t number = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(data[start])));
    for (unsigned i = start + 1; i <= end; ++i) number = (number << 8) | data[i];
    return static_cast<std::int32_t>(number);
}

std::int32_t ApplyMask(std::int32_t number, int mask) {
    if (mask == 0) return number;
    return (mask & number) != 0 ? 10 : 0;
}

}  // namespace sio
