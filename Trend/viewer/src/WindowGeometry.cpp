#include "WindowGeometry.h"

#include <algorithm>
#include <cstdint>

namespace {

// The position that keeps [pos, pos + size) inside [low, low + room), or low
// when the size does not fit; in 64 bits, so no stored value overflows.
int FitPosition(int pos, int size, int low, int room) {
    const std::int64_t last = static_cast<std::int64_t>(low) + room - size;
    if (last <= low) return low;
    return static_cast<int>(std::clamp<std::int64_t>(pos, low, last));
}

}  // namespace

QRect FitToScreen(const TStoredGeometry& stored, const QRect& available, int minWidth, int minHeight) {
    const int width = std::max(std::min(stored.width, available.width()), minWidth);
    const int height = std::max(std::min(stored.height, available.height()), std::max(minHeight, 1));
    return QRect(FitPosition(stored.left, width, available.left(), available.width()),
                 FitPosition(stored.top, height, available.top(), available.height()), width, height);
}
