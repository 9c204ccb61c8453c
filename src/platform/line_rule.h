#pragma once

// The screen's rule for the points of a straight line, shared by the screen's own lines and by
// anything that must step the same way, such as a stroke across grid cells.

#include <cstdlib>
#include <utility>

#include "platform/raster_screen.h"

namespace cellpaint {

// The rule walks a line from the end with the smaller x; the other order can round a point
// differently.
inline void order_line_ends(PixelPosition& a, PixelPosition& b) {
    if (b.x < a.x) std::swap(a, b);
}

// How far a line is off its main axis after `along` steps on it, for a line of `major` steps on
// that axis (at least 1) and `minor` across it.
constexpr long long line_offset(long long along, long long major, long long minor) {
    return (4 * minor * along + 3 * major) / (4 * major);
}

// Calls visit(x, y) for every point of the line from a to b, once each, in the rule's order.
template <class Visit> void line_points(PixelPosition a, PixelPosition b, Visit visit) {
    order_line_ends(a, b);
    const long long dx = b.x - a.x;
    const long long rise = std::abs(b.y - a.y);
    const int s = b.y >= a.y ? 1 : -1;
    if (dx == 0 && rise == 0) {
        visit(a.x, a.y);
    } else if (rise < dx) {
        for (long long j = 0; j <= dx; ++j)
            visit(static_cast<int>(a.x + j), static_cast<int>(a.y + s * line_offset(j, dx, rise)));
    } else {
        for (long long k = 0; k <= rise; ++k)
            visit(static_cast<int>(a.x + line_offset(k, rise, dx)), static_cast<int>(a.y + s * k));
    }
}

} // namespace cellpaint
