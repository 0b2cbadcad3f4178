// Four-lane double vectors and the exponential the windowed Gaussian sums
// use. Include only from a source compiled with -Wno-psabi whose vector code
// sits in functions cloned per instruction set
// (__attribute__((target_clones("avx2", "default")))): every helper here is
// inlined into its caller and so takes the caller's vector width, and the
// clones compute bit for bit the same values (no fused multiply-add).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace numerics::simd {

using v4d = double __attribute__((vector_size(32)));
using v4l = std::int64_t __attribute__((vector_size(32)));

#define KERNOVA_SIMD_INLINE inline __attribute__((always_inline))

constexpr v4d splat(double v) { return v4d{v, v, v, v}; }

// exp on [-708, 0], within an ulp or two: 2^n * exp(r) with |r| <= ln2 / 2,
// r from a two-part ln 2 whose high part times any n here is exact, exp(r)
// by its Taylor series. Arguments below -708 must be clamped by the caller.
KERNOVA_SIMD_INLINE v4d exp(v4d x) {
    static constexpr v4d magic = splat(6755399441055744.0);  // 1.5 * 2^52: rounds to an integer
    static constexpr v4d log2e = splat(1.4426950408889634);
    static constexpr v4d ln2_hi = splat(6.93147180369123816490e-01);
    static constexpr v4d ln2_lo = splat(1.90821492927058770002e-10);
    const v4d t = x * log2e + magic;
    const v4d n = t - magic;
    const v4l ni = reinterpret_cast<v4l>(t) - reinterpret_cast<v4l>(magic);
    const v4d r = (x - n * ln2_hi) - n * ln2_lo;
    // 1/k! for k = 0 .. 13, summed by Estrin's scheme: its short dependency
    // chains let the pipeline overlap neighbouring terms. Constants kept in
    // memory are operands, not broadcasts rebuilt on every call.
    static constexpr v4d c[] = {splat(1.0),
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
    const v4d r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const v4d q0 = (c[0] + c[1] * r) + (c[2] + c[3] * r) * r2;
    const v4d q1 = (c[4] + c[5] * r) + (c[6] + c[7] * r) * r2;
    const v4d q2 = (c[8] + c[9] * r) + (c[10] + c[11] * r) * r2;
    const v4d q3 = c[12] + c[13] * r;
    const v4d p = (q0 + q1 * r4) + (q2 + q3 * r4) * r8;
    const v4l scale = (ni + 1023) << 52;
    return p * reinterpret_cast<v4d>(scale);
}

// exp(-j / 1024) for j = 0 .. 24576, each rounded once from extended precision.
inline const std::vector<double>& exp_table() {
    static const std::vector<double> table = [] {
        std::vector<double> t(24 * 1024 + 1);
        for (std::size_t j = 0; j < t.size(); ++j)
            t[j] = std::exp(-static_cast<long double>(j) / 1024);
        return t;
    }();
    return table;
}

// exp on [-24, 0] from exp_table(), as exact as exp() and faster:
// x = -j / 1024 + r exactly, |r| <= 2^-11, exp(r) - 1 by four Taylor terms.
KERNOVA_SIMD_INLINE v4d exp_near(v4d x, const double* table) {
    static constexpr v4d magic = splat(6755399441055744.0);
    static constexpr v4d steps = splat(-1024.0), step = splat(1.0 / 1024);
    static constexpr v4d c2 = splat(1.0 / 2), c3 = splat(1.0 / 6), c4 = splat(1.0 / 24);
    const v4d t = x * steps + magic;  // j = round(-1024 x) in the low bits
    const v4l j = reinterpret_cast<v4l>(t) - reinterpret_cast<v4l>(magic);
    const v4d r = x + (t - magic) * step;
    const v4d expm1_r = r + r * r * (c2 + r * (c3 + r * c4));
    const v4d e = {table[j[0]], table[j[1]], table[j[2]], table[j[3]]};
    return e + e * expm1_r;
}

}  // namespace numerics::simd
