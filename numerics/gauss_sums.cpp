#include "numerics/gauss_sums.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "numerics/simd.h"

namespace numerics {

namespace {

using simd::splat;
using simd::v4d;
using simd::v4l;

constexpr int kLanes = 4;

// Beyond q = 1400 the weight nears the double underflow, where whether a
// column's weight sum is exactly 0 decides an error: such terms take the
// extended-precision path, so that decision is the literal loop's own.
constexpr double kFarQ = 1400.0;

// One term exactly as extended arithmetic forms it.
void far_term(double position, double h, double sigma, double& u, double& q, double& w) {
    u = (position - static_cast<long double>(h)) / sigma;
    q = static_cast<long double>(u) * u;
    w = std::exp(-static_cast<long double>(q) / 2);
}

// Columns g0 .. g0 + 3 (fewer at the end), one per lane.
__attribute__((target_clones("avx2", "default"))) void sum_lanes(const double* positions, int base,
                                                                 const ColumnWindows& columns,
                                                                 double sigma,
                                                                 const ColumnSums& out, int g0) {
    const int lanes = std::min<int>(kLanes, static_cast<int>(columns.h.size()) - g0);
    v4d h{}, s0{}, s1{}, s2{};
    v4l first{}, last{};
    int k_lo = INT32_MAX, k_hi = INT32_MIN;
    for (int i = 0; i < kLanes; ++i) {
        const int g = g0 + std::min(i, lanes - 1);
        h[i] = columns.h[g];
        first[i] = i < lanes ? columns.first[g] : 1;
        last[i] = i < lanes ? columns.last[g] : 0;  // an empty window
        if (first[i] <= last[i]) {
            k_lo = std::min<int>(k_lo, static_cast<int>(first[i]));
            k_hi = std::max<int>(k_hi, static_cast<int>(last[i]));
        }
    }
    const v4d s = splat(sigma);
    static constexpr v4d lowest = splat(-708.0), far_q = splat(kFarQ);
    for (int k = k_lo; k <= k_hi; ++k) {
        const double p = positions[k - base];
        v4d u = (splat(p) - h) / s;
        v4d q = u * u;
        const v4d x = -q * 0.5;
        v4d w = simd::exp(x < lowest ? lowest : x);  // beyond it: far, or masked
        const v4l kk = {k, k, k, k};
        const v4l inside = (kk >= first) & (kk <= last);
        const v4l far = (q > far_q) & inside;
        const v4l far2 = far | __builtin_shufflevector(far, far, 2, 3, 0, 1);
        if ((far2 | __builtin_shufflevector(far2, far2, 1, 0, 3, 2))[0]) [[unlikely]] {
            v4d uf{}, qf{}, wf{};
            for (int i = 0; i < kLanes; ++i)
                if (far[i]) far_term(p, h[i], sigma, uf[i], qf[i], wf[i]);
            u = far ? uf : u;
            q = far ? qf : q;
            w = far ? wf : w;
        }
        w = reinterpret_cast<v4d>(reinterpret_cast<v4l>(w) & inside);
        s0 = s0 + w;
        s1 = s1 + u * w;
        s2 = s2 + q * w;
    }
    for (int i = 0; i < lanes; ++i) {
        out.w[g0 + i] = s0[i];
        out.uw[g0 + i] = s1[i];
        out.uuw[g0 + i] = s2[i];
    }
}

}  // namespace

void gauss_window_sums(std::span<const double> positions, int base, const ColumnWindows& columns,
                       double sigma, const ColumnSums& out) {
    const int n = static_cast<int>(columns.h.size());
    const int blocks = (n + kLanes - 1) / kLanes;
    auto run = [&](int from, int to) {
        for (int b = from; b < to; ++b)
            sum_lanes(positions.data(), base, columns, sigma, out, b * kLanes);
    };
    const int workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> helpers;
    const int share = (blocks + workers - 1) / workers;
    for (int t = 1; t < workers && t * share < blocks; ++t)
        helpers.emplace_back(run, t * share, std::min(blocks, (t + 1) * share));
    run(0, std::min(blocks, share));
    for (std::thread& t : helpers)
        t.join();
}

}  // namespace numerics
