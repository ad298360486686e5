#include "PointCodec.h"

#include <algorithm>
#include <cmath>

namespace emulators {

namespace {

struct Range {
    size_t first;
    size_t last;
};

// The bytes the reader takes: a start past the end means the one byte at
// the start; a range of more than four bytes keeps its last four.
Range ReadRange(const PointInfo& p) {
    size_t start = static_cast<size_t>(std::max(0, p.dataStartIndex));
    size_t end = static_cast<size_t>(std::max(0, p.dataEndIndex));
    if (start > end) return {start, start};
    return {start, end};
}

}  // namespace

bool DecodeRaw(const PointInfo& point, const std::vector<uint8_t>& bytes, int32_t& raw) {
    Range r = ReadRange(point);
    if (r.last >= bytes.size()) return false;
    int32_t n = static_cast<int8_t>(bytes[r.first]);
    for (size_t i = r.first + 1; i <= r.last; ++i)
        n = static_cast<int32_t>((static_cast<uint32_t>(n) << 8) | bytes[i]);
    raw = n;
    return true;
}

double RawToValue(const PointInfo& point, int32_t raw) {
    double n = raw;
    if (point.mask != 0) n = (point.mask & raw) != 0 ? 10 : 0;
    return n / point.divisor;
}

void EncodePoint(const PointInfo& point, double value, std::vector<uint8_t>& bytes) {
    Range r = ReadRange(point);
    if (bytes.size() <= r.last) bytes.resize(r.last + 1, 0);
    size_t width = std::min<size_t>(r.last - r.first + 1, 4);
    int64_t number;
    if (point.mask != 0) {
        int32_t current = 0;
        DecodeRaw(point, bytes, current);
        number = value != 0 ? (current | point.mask) : (current & ~point.mask);
    } else {
        double divisor = point.divisor == 0 ? 1.0 : point.divisor;
        number = std::llround(value * divisor);
        int64_t hi = (int64_t{1} << (8 * width - 1)) - 1;
        number = std::clamp<int64_t>(number, -hi - 1, hi);
    }
    // Big-endian into the last bytes; leading bytes of a wider range carry
    // the sign.
    uint64_t u = static_cast<uint64_t>(number);
    for (size_t i = 0; i <= r.last - r.first; ++i) {
        size_t pos = r.last - i;
        bytes[pos] = i < 8 ? static_cast<uint8_t>(u >> (8 * i)) : (number < 0 ? 0xFF : 0);
    }
}

}  // namespace emulators
