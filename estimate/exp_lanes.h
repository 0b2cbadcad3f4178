// exp of four doubles at once, for the kernel's weights summed value by
// value: within two units in the last place of the exact value wherever it
// is a normal double (tests/unit/estimate_test.cpp holds it to std::exp),
// where a call of std::exp a weight costs most of a term.
#pragma once

#include <bit>

#include "estimate/lanes.h"

namespace estimate {

inline v4d exp_lanes(v4d x) {
    // exp(x) = 2^k exp(r), x = k ln 2 + r, |r| <= ln 2 / 2; ln 2 split so
    // that k ln2_hi is exact.
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
    constexpr double round_bias = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to whole
    x = x < -745.2 ? -745.2 : x;
    x = x > 709.0 ? 709.0 : x;
    const v4d biased = x * log2e + round_bias;
    const v4d k = biased - round_bias;
    const v4l whole = std::bit_cast<v4l>(biased) - std::bit_cast<long long>(round_bias);
    const v4d r = (x - k * ln2_hi) - k * ln2_lo;
    // exp(r) by its series to r^13: the next term is below 5e-18 of it.
    // Written out, so that the lanes stay in registers.
    v4d p = r * (1.0 / 6227020800) + 1.0 / 479001600;
    p = p * r + 1.0 / 39916800;
    p = p * r + 1.0 / 3628800;
    p = p * r + 1.0 / 362880;
    p = p * r + 1.0 / 40320;
    p = p * r + 1.0 / 5040;
    p = p * r + 1.0 / 720;
    p = p * r + 1.0 / 120;
    p = p * r + 1.0 / 24;
    p = p * r + 1.0 / 6;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // 2^k as two powers, each a normal double, so that a result below the
    // normal range is rounded once.
    const v4l half = whole >> 1, rest = whole - half;
    const v4d first = std::bit_cast<v4d>((half + 1023) << 52);
    const v4d second = std::bit_cast<v4d>((rest + 1023) << 52);
    return p * first * second;
}

}  // namespace estimate
