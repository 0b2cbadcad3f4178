// Four-lane double vectors and the exponentials the windowed Gaussian sums
// use. A source that includes this is built once per instruction set (with
// -Wno-psabi: these vectors never cross into code built for another set), so
// every function here has internal linkage: no build of one set may stand in
// for another's at link time. No fused multiply-add, so every build computes
// bit for bit the same values.
#pragma once

#include <cstdint>

#include "numerics/exp_table.h"

namespace numerics::simd {

using v4d = double __attribute__((vector_size(32)));
using v4l = std::int64_t __attribute__((vector_size(32)));

#define KERNOVA_SIMD_INLINE static inline __attribute__((always_inline))

static constexpr v4d splat(double v) { return v4d{v, v, v, v}; }

namespace constants {
inline constexpr v4d magic = splat(6755399441055744.0);  // 1.5 * 2^52: rounds to an integer
inline constexpr v4d log2e = splat(1.4426950408889634);
inline constexpr v4d ln2_hi = splat(6.93147180369123816490e-01);
inline constexpr v4d ln2_lo = splat(1.90821492927058770002e-10);
// 1/k! for k = 0 .. 13.
inline constexpr v4d taylor[] = {splat(1.0),
                                 splat(1.0),
                                 splat(1.0 / 2),
                                 splat(1.0 / 6),
                                 splat(1.0 / 24),
                                 splat(1.0 / 120),
                                 splat(1.0 / 720),
                                 splat(1.0 / 5040),
                                 splat(1.0 / 40320),
                                 splat(1.0 / 362880),
                                 splat(1.0 / 3628800),
                                 splat(1.0 / 39916800),
                                 splat(1.0 / 479001600),
                                 splat(1.0 / 6227020800)};
inline constexpr v4d minus_table_steps = splat(-kExpTableSteps);
inline constexpr v4d table_step = splat(1 / kExpTableSteps);
}  // namespace constants

// exp on [-708, 0], within an ulp or two: 2^n * exp(r) with |r| <= ln2 / 2,
// r from a two-part ln 2 whose high part times any n here is exact, exp(r)
// by its Taylor series summed by Estrin's scheme, whose short dependency
// chains let the pipeline overlap neighbouring terms. Arguments below -708
// must be clamped by the caller.
KERNOVA_SIMD_INLINE v4d exp(v4d x) {
    using namespace constants;
    const v4d t = x * log2e + magic;
    const v4d n = t - magic;
    const v4l ni = reinterpret_cast<v4l>(t) - reinterpret_cast<v4l>(magic);
    const v4d r = (x - n * ln2_hi) - n * ln2_lo;
    const v4d* c = taylor;
    const v4d r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const v4d q0 = (c[0] + c[1] * r) + (c[2] + c[3] * r) * r2;
    const v4d q1 = (c[4] + c[5] * r) + (c[6] + c[7] * r) * r2;
    const v4d q2 = (c[8] + c[9] * r) + (c[10] + c[11] * r) * r2;
    const v4d q3 = c[12] + c[13] * r;
    const v4d p = (q0 + q1 * r4) + (q2 + q3 * r4) * r8;
    const v4l scale = (ni + 1023) << 52;
    return p * reinterpret_cast<v4d>(scale);
}

// exp on [kExpTableLowest, 0] from exp_table(), faster than exp() and closer
// to the extended result rounded to double: x = -j / 4096 + r exactly with
// |r| <= 2^-13, and exp(r) - 1 by three Taylor terms.
KERNOVA_SIMD_INLINE v4d exp_near(v4d x, const double* table) {
    using namespace constants;
    const v4d t = x * minus_table_steps + magic;  // j = round(-4096 x) in the low bits
    const v4l j = reinterpret_cast<v4l>(t) - reinterpret_cast<v4l>(magic);
    const v4d r = x + (t - magic) * table_step;
    const v4d* c = taylor;
    const v4d expm1_r = r + r * r * (c[2] + r * c[3]);
    const v4d e = {table[j[0]], table[j[1]], table[j[2]], table[j[3]]};
    return e + e * expm1_r;
}

}  // namespace numerics::simd
