/*
 * Splits the columns of a windowed Gaussian sum among the cores and feeds them, four at a time, to
 * a lane kernel chosen by whether the processor has AVX2. The elementwise exponential follows the
 * same choice. The exponential table is built here on first use and then shared.
 */
#include "numerics/gauss_sums.h"

#include <algorithm>
#include <cmath>

#include "numerics/exp_table.h"
#include "numerics/gauss_lanes.h"
#include "numerics/parallel.h"

namespace numerics {

namespace {

// The widest lanes this processor runs; the narrower ones give the same sums.
const bool wide = __builtin_cpu_supports("avx2");

}  // namespace

// Solves exp(-u^2/2) = p for u: p = 1e-9 gives about 6.44. Needs 0 < p <= 1.
double kernel_cutoff(double p) { return std::sqrt(2 * std::log(1 / static_cast<long double>(p))); }

const std::vector<double>& exp_table() {
    static const std::vector<double> table = [] {
        // 24 * 4096 + 1 = 98305 entries, the last for x = -24 itself.
        std::vector<double> t(static_cast<std::size_t>(-kExpTableLowest * kExpTableSteps) + 1);
        for (std::size_t j = 0; j < t.size(); ++j)
            t[j] = std::exp(-static_cast<long double>(j) / kExpTableSteps);
        return t;
    }();
    return table;
}

void gauss_window_sums(const GaussWindows& in, GaussLiteral literal, const GaussSums& out) {
    const bool ordered = std::is_sorted(in.centres.begin(), in.centres.end());
    const auto sum_lanes = wide ? avx2::sum_lanes : baseline::sum_lanes;
    for_each_share(static_cast<std::int64_t>(in.columns.size()), kGaussLanes,
                   [&](std::int64_t begin, std::int64_t end) {
                       for (std::int64_t g0 = begin; g0 < end; g0 += kGaussLanes)
                           sum_lanes(in, literal, ordered, out, static_cast<int>(g0));
                   });
}

void exp_each(std::span<double> values) { (wide ? avx2::exp_each : baseline::exp_each)(values); }

}  // namespace numerics
