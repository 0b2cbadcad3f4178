// The mirror images of values reflected at declared bounds: at one bound
// each value once more, at both the images of a reflection repeated at each
// end (period twice the support).
#pragma once

#include <cmath>

#include "estimate/kernel_sums.h"

namespace estimate {

// An image of the values: y = sign x + shift.
struct Image {
    int sign = 1;
    long double shift = 0;

    bool identity() const { return sign == 1 && shift == 0; }
    // The values' x whose image lies at y.
    long double preimage(long double y) const { return sign * (y - shift); }
};

// The images of values from `smallest` to `largest` that reach into
// [lo, hi], the values themselves first.
template <class F>
void for_each_image(double smallest, double largest, const Reflection& r, long double lo,
                    long double hi, const F& f) {
    f(Image{});
    const long double a = r.lower.value_or(0), b = r.upper.value_or(0);
    if (r.lower && !r.upper) return f(Image{-1, 2 * a});
    if (r.upper && !r.lower) return f(Image{-1, 2 * b});
    if (!r.lower) return;
    // Both: x + 2kL and 2a - x + 2kL for every k, L = b - a.
    const long double period = 2 * (b - a);
    for (long double k = std::ceil((lo - largest) / period); k * period + smallest <= hi; ++k)
        if (k != 0) f(Image{1, k * period});
    for (long double k = std::ceil((lo - 2 * a + smallest) / period);
         2 * a + k * period - largest <= hi; ++k)
        f(Image{-1, 2 * a + k * period});
}

}  // namespace estimate
