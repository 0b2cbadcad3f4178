// Looking at pictures in tests: their pixels, and lines drawn literally.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "canvas/picture.h"

namespace test_support {

inline std::vector<canvas::Colour> pixels_of(const canvas::Picture& p) {
    return {p.bits(), p.bits() + static_cast<std::size_t>(p.width()) * p.height()};
}

inline int count_of(const canvas::Picture& p, canvas::Colour c) {
    const canvas::Colour* bits = p.bits();
    return static_cast<int>(
        std::count(bits, bits + static_cast<std::size_t>(p.width()) * p.height(), c));
}

// The line loop taken literally on w x h pixels: walks every step from the
// pen (x0, y0) to (x1, y1), paints what is inside, leaves out the end pixel
// and leaves the pen at the end.
inline void literal_line(std::vector<canvas::Colour>& px, int w, int h, long long& x0,
                         long long& y0, long long x1, long long y1, canvas::Colour c) {
    const long long dx = std::llabs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const long long dy = -std::llabs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    while (!(x0 == x1 && y0 == y1)) {
        if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h) px[y0 * w + x0] = c;
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

}  // namespace test_support
