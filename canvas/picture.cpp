#include "canvas/picture.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace canvas {

int pixel(long double v) {
    assert(std::isfinite(v) && "a non-finite real reached a pixel conversion");
    if (!(v > INT_MIN)) return INT_MIN;  // also NaN, should one slip past the assertion
    if (v >= INT_MAX) return INT_MAX;
    return static_cast<int>(std::llrint(v));  // default rounding mode: half to even
}

Picture::Picture(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kWhite) {}

void Picture::move_to(int x, int y) {
    has_bitmap_ = true;
    pen_x_ = x;
    pen_y_ = y;
}

void Picture::set_pixel(int x, int y, Colour c) {
    has_bitmap_ = true;
    ++revision_;
    if (inside(x, y)) pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

Colour Picture::pixel_at(int x, int y) const {
    return inside(x, y) ? pixels_[static_cast<std::size_t>(y) * width_ + x] : kWhite;
}

void Picture::fill_rect(int left, int top, int right, int bottom) {
    has_bitmap_ = true;
    ++revision_;
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min(right, width_), b = std::min(bottom, height_);
    if (l == 0 && t == 0 && r == width_ && b == height_) curves_.clear();
    if (l >= r) return;  // also keeps row + l inside the row
    for (int y = t; y < b; ++y) {
        Colour* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
        std::fill(row + l, row + r, kWhite);
    }
}

void Picture::update() const {
    if (repaint_) repaint_();
}

// The line is the one the incremental error loop paints (each step moves one
// pixel along the major axis, and the minor axis when the doubled error says
// so), walked only over the stretch that lies inside the picture. After t
// major steps the minor coordinate has moved floor((2*minor*t + major) /
// (2*major)) pixels, so the stretch is found by bisection and the loop starts
// there with the error it would have had: a far-away end costs nothing extra.
void Picture::line_to(int x1, int y1) {
    has_bitmap_ = true;
    ++revision_;
    using i64 = std::int64_t;
    using i128 = __int128;
    i64 x = pen_x_, y = pen_y_;
    pen_x_ = x1;
    pen_y_ = y1;

    const i64 dx = std::llabs(x1 - x), dy = std::llabs(y1 - y);
    const i64 sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
    const bool x_major = dx >= dy;
    const i64 major = x_major ? dx : dy, minor = x_major ? dy : dx;
    if (major == 0) return;  // the end pixel is the start pixel: nothing to paint

    auto point_after = [&](i64 t) {
        const i64 m = static_cast<i64>((i128{2} * minor * t + major) / (i128{2} * major));
        return x_major ? std::pair{x + sx * t, y + sy * m} : std::pair{x + sx * m, y + sy * t};
    };
    // Smallest t in [0, major] for which pred holds; pred is false, then true.
    auto first_step = [&](auto pred) {
        i64 lo = 0, hi = major;
        while (lo < hi) {
            const i64 mid = lo + (hi - lo) / 2;
            if (pred(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // Per axis, the steps inside [0, size) form the interval [enter, leave).
    auto axis_window = [&](auto coord, i64 step, i64 size) {
        const i64 enter = first_step([&](i64 t) {
            const i64 c = coord(point_after(t));
            return step > 0 ? c >= 0 : c < size;
        });
        const i64 leave = first_step([&](i64 t) {
            const i64 c = coord(point_after(t));
            return step > 0 ? c >= size : c < 0;
        });
        return std::pair{enter, leave};
    };

    i64 first = 0, last = major;  // steps [first, last) are painted
    if (!inside(x, y) || !inside(x1, y1)) {
        const auto [ex, lx] = axis_window([](auto p) { return p.first; }, sx, width_);
        const auto [ey, ly] = axis_window([](auto p) { return p.second; }, sy, height_);
        first = std::max(ex, ey);
        last = std::min(lx, ly);
        if (first >= last) return;
    }

    // Error after i steps in x and j in y: dx*(j+1) - dy*(i+1).
    const auto [xs, ys] = point_after(first);
    const i64 i = (xs - x) * sx, j = (ys - y) * sy;
    i64 err = static_cast<i64>(i128{dx} * (j + 1) - i128{dy} * (i + 1));
    x = xs;
    y = ys;
    const i64 ndy = -dy;
    for (i64 n = last - first; n > 0; --n) {
        pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] = pen_;
        const i64 e2 = 2 * err;
        if (e2 >= ndy) {
            err += ndy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace canvas
