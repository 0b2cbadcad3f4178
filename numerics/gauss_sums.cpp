#include "numerics/gauss_sums.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "numerics/gauss_lanes.h"

namespace numerics {

namespace {

// The widest lanes this processor runs; the narrower ones give the same sums.
const auto sum_lanes = __builtin_cpu_supports("avx2") ? avx2::sum_lanes : baseline::sum_lanes;

}  // namespace

const std::vector<double>& exp_table() {
    static const std::vector<double> table = [] {
        std::vector<double> t(24 * 1024 + 1);
        for (std::size_t j = 0; j < t.size(); ++j)
            t[j] = std::exp(-static_cast<long double>(j) / 1024);
        return t;
    }();
    return table;
}

void gauss_window_sums(std::span<const double> positions, int base, const ColumnWindows& columns,
                       double sigma, const ColumnSums& out) {
    const int n = static_cast<int>(columns.h.size());
    const int blocks = (n + kGaussLanes - 1) / kGaussLanes;
    const bool ordered = std::is_sorted(positions.begin(), positions.end());
    auto run = [&](int from, int to) {
        for (int b = from; b < to; ++b)
            sum_lanes(positions.data(), ordered, base, columns, sigma, out, b * kGaussLanes);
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
