// Four-lane double vectors and the exponential the windowed Gaussian sums
// use. Include only from a source compiled with -Wno-psabi whose vector code
// sits in functions cloned per instruction set
// (__attribute__((target_clones("avx2", "default")))): every helper here is
// inlined into its caller and so takes the caller's vector width, and the
// clones compute bit for bit the same values (no fused multiply-add).
#pragma once

#include <cstdint>

namespace numerics::simd {

using v4d = double __attribute__((vector_size(32)));
using v4l = std::int64_t __attribute__((vector_size(32)));

#define KERNOVA_SIMD_INLINE inline __attribute__((always_inline))

KERNOVA_SIMD_INLINE v4d splat(double v) { return v4d{v, v, v, v}; }

// exp on [-708, 0], within an ulp or two: 2^n * exp(r) with |r| <= ln2 / 2,
// r from a two-part ln 2 whose high part times any n here is exact, exp(r)
// by its Taylor series. Arguments below -708 must be clamped by the caller.
KERNOVA_SIMD_INLINE v4d exp(v4d x) {
    const v4d magic = splat(6755399441055744.0);  // 1.5 * 2^52: rounds to an integer
    const v4d t = x * splat(1.4426950408889634) + magic;
    const v4d n = t - magic;
    const v4l ni = reinterpret_cast<v4l>(t) - reinterpret_cast<v4l>(magic);
    const v4d r =
        (x - n * splat(6.93147180369123816490e-01)) - n * splat(1.90821492927058770002e-10);
    constexpr double c[] = {1.0 / 6227020800,
                            1.0 / 479001600,
                            1.0 / 39916800,
                            1.0 / 3628800,
                            1.0 / 362880,
                            1.0 / 40320,
                            1.0 / 5040,
                            1.0 / 720,
                            1.0 / 120,
                            1.0 / 24,
                            1.0 / 6,
                            1.0 / 2,
                            1.0,
                            1.0};
    v4d p = splat(c[0]);
    for (int i = 1; i < 14; ++i)
        p = p * r + splat(c[i]);
    const v4l scale = (ni + 1023) << 52;
    return p * reinterpret_cast<v4d>(scale);
}

}  // namespace numerics::simd
