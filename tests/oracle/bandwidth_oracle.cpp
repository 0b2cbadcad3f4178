/*
 * Scores a bandwidth by brute force and searches for the lowest score. Both terms of the score go
 * through the same direct kernel sum, so each score costs one pass over the values per grid point
 * and per value. The search calls the score afresh for each trial bandwidth and keeps no state
 * between calls.
 */
#include "oracle/bandwidth_oracle.h"

#include <algorithm>
#include <cmath>

namespace oracle {
namespace {

constexpr long double inv_sqrt_2pi = 0.398942280401432677939946059934381868L;

// The Gaussian kernel estimate at x, before dividing by n h.
long double kernel_sum(std::span<const double> values, long double x, long double h) {
    long double total = 0;
    for (const double v : values) {
        const long double u = (x - v) / h;
        total += inv_sqrt_2pi * std::exp(-u * u / 2);
    }
    return total;
}

}  // namespace

long double cross_validation_score(std::span<const double> values, long double h) {
    const auto n = static_cast<long double>(values.size());
    // Needs at least one value, and h above 0.
    const auto [lowest, highest] = std::ranges::minmax(values);
    const long double from = lowest - 12 * h, step = h / 4;
    // The cast truncates, so the extra step carries the grid to the upper end: equal values span
    // 24 h, about 96 steps.
    const auto points = static_cast<long>((highest + 12 * h - from) / step) + 1;
    long double squares = 0;
    for (long i = 0; i <= points; ++i) {
        const long double f = kernel_sum(values, from + i * step, h) / (n * h);
        squares += f * f * step;
    }
    // Subtracting the kernel's peak removes only the value's own term; duplicates of it still
    // count.
    long double left_out = 0;
    for (const double v : values)
        left_out += (kernel_sum(values, v, h) - inv_sqrt_2pi) / (n * h);
    return squares - 2 * left_out / n;
}

long double cross_validation_minimum(std::span<const double> values, long double low,
                                     long double high, int steps) {
    // Equal ratios: low 1, high 16 and 4 steps give 1, 2, 4, 8, 16.
    const auto at = [&](int k) {
        return low * std::pow(high / low, static_cast<long double>(k) / steps);
    };
    int best = 0;
    long double best_score = cross_validation_score(values, low);
    for (int k = 1; k <= steps; ++k)
        if (const long double s = cross_validation_score(values, at(k)); s < best_score) {
            best = k;
            best_score = s;
        }
    long double a = at(std::max(best - 1, 0)), b = at(std::min(best + 1, steps));
    // As ratio squared is 1 - ratio, one inner point carries over and each pass needs one new
    // score.
    const long double ratio = (std::sqrt(5.0L) - 1) / 2;
    long double c = b - ratio * (b - a), d = a + ratio * (b - a);
    long double fc = cross_validation_score(values, c), fd = cross_validation_score(values, d);
    while (b - a > 1e-10L * b) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = cross_validation_score(values, c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = cross_validation_score(values, d);
        }
    }
    return (a + b) / 2;
}

}  // namespace oracle
