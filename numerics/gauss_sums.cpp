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

// The terms of index k for the four lanes, where k may lie outside a lane's
// window or a term may be far: masked, and far terms exact.
struct Lanes {
    v4d h, s0{}, s1{}, s2{};
    v4l first, last;
    double sigma;
    v4d inv_sigma;
};

KERNOVA_SIMD_INLINE bool any(v4l m) {
    const v4l m2 = m | __builtin_shufflevector(m, m, 2, 3, 0, 1);
    return (m2 | __builtin_shufflevector(m2, m2, 1, 0, 3, 2))[0] != 0;
}

KERNOVA_SIMD_INLINE void add_edge_term(Lanes& l, int k, double p) {
    static constexpr v4d lowest = splat(-708.0), far_q = splat(kFarQ);
    v4d u = (splat(p) - l.h) * l.inv_sigma;
    v4d q = u * u;
    const v4d x = -q * 0.5;
    v4d w = simd::exp(x < lowest ? lowest : x);
    const v4l kk = {k, k, k, k};
    const v4l inside = (kk >= l.first) & (kk <= l.last);
    const v4l far = (q > far_q) & inside;
    if (any(far)) [[unlikely]] {
        v4d uf{}, qf{}, wf{};
        for (int i = 0; i < kLanes; ++i)
            if (far[i]) far_term(p, l.h[i], l.sigma, uf[i], qf[i], wf[i]);
        u = far ? uf : u;
        q = far ? qf : q;
        w = far ? wf : w;
    }
    w = reinterpret_cast<v4d>(reinterpret_cast<v4l>(w) & inside);
    l.s0 = l.s0 + w;
    l.s1 = l.s1 + u * w;
    l.s2 = l.s2 + q * w;
}

// Columns g0 .. g0 + 3 (fewer at the end), one per lane. Past the first
// index of every lane's window and up to the last of every lane, all four
// lanes take the term and none is far (q stays below the squared cutoff):
// that middle stretch, nearly all of the work, needs no mask and no check.
__attribute__((target_clones("avx2", "default"))) void sum_lanes(const double* positions, int base,
                                                                 const ColumnWindows& columns,
                                                                 double sigma,
                                                                 const ColumnSums& out, int g0) {
    const int lanes = std::min<int>(kLanes, static_cast<int>(columns.h.size()) - g0);
    Lanes l{{}, {}, {}, {}, {}, {}, sigma, splat(1.0 / sigma)};
    int k_lo = INT32_MAX, k_hi = INT32_MIN, all_lo = INT32_MIN, all_hi = INT32_MAX;
    for (int i = 0; i < kLanes; ++i) {
        const int g = g0 + std::min(i, lanes - 1);
        l.h[i] = columns.h[g];
        l.first[i] = i < lanes ? columns.first[g] : 1;
        l.last[i] = i < lanes ? columns.last[g] : 0;  // an empty window
        if (i < lanes) {
            k_lo = std::min(k_lo, columns.first[g]);
            k_hi = std::max(k_hi, columns.last[g]);
            all_lo = std::max(all_lo, columns.first[g] + 1);
            all_hi = std::min(all_hi, columns.last[g]);
        }
    }
    if (all_lo > all_hi) {  // no middle: every term at an edge
        all_lo = k_hi + 1;
        all_hi = k_hi;
    }
    int k = k_lo;
    for (; k < all_lo; ++k)
        add_edge_term(l, k, positions[k - base]);
    const double* table = simd::exp_table().data();
    for (; k <= all_hi; ++k) {
        const v4d u = (splat(positions[k - base]) - l.h) * l.inv_sigma;
        const v4d q = u * u;
        const v4d w = simd::exp_near(-q * 0.5, table);
        l.s0 = l.s0 + w;
        l.s1 = l.s1 + u * w;
        l.s2 = l.s2 + q * w;
    }
    for (; k <= k_hi; ++k)
        add_edge_term(l, k, positions[k - base]);
    for (int i = 0; i < lanes; ++i) {
        out.w[g0 + i] = l.s0[i];
        out.uw[g0 + i] = l.s1[i];
        out.uuw[g0 + i] = l.s2[i];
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
