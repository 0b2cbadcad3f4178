// The lane kernel behind the kernel sums: its two builds must agree bit for
// bit, so that a picture never depends on the processor that drew it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "numerics/gauss_lanes.h"

namespace {

struct Fixture {
    std::vector<double> positions, h;
    std::vector<int> first, last;
    double sigma;
};

// Positions in order (or shuffled), and for each of 37 columns the window
// from the last position below h - f to the last one below h + f.
Fixture make(double sigma, bool ordered) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-1.0, 2.0);
    Fixture f{std::vector<double>(900), {}, {}, {}, sigma};
    for (double& p : f.positions)
        p = pos(rng);
    std::sort(f.positions.begin(), f.positions.end());
    const double reach = 6.4378980788680416 * sigma;
    for (int g = 0; g < 37; ++g) {
        const double h = g / 36.0;
        f.h.push_back(h);
        const auto below = [&](double x) {
            return static_cast<int>(std::lower_bound(f.positions.begin(), f.positions.end(), x) -
                                    f.positions.begin()) -
                   1;
        };
        f.first.push_back(std::max(0, below(h - reach)));
        f.last.push_back(std::max(0, below(h + reach)));
    }
    if (!ordered) std::shuffle(f.positions.begin(), f.positions.end(), rng);
    return f;
}

using Kernel = void (*)(const double*, bool, int, const numerics::ColumnWindows&, double,
                        const numerics::ColumnSums&, int);

std::vector<double> sums(const Fixture& f, Kernel kernel, bool ordered) {
    const std::size_t n = f.h.size();
    std::vector<double> all(3 * n);
    const numerics::ColumnSums out{{all.data(), n}, {all.data() + n, n}, {all.data() + 2 * n, n}};
    for (std::size_t g0 = 0; g0 < n; g0 += numerics::kGaussLanes)
        kernel(f.positions.data(), ordered, 0, {f.h, f.first, f.last}, f.sigma, out,
               static_cast<int>(g0));
    return all;
}

TEST(GaussLanes, BothBuildsAgreeBitForBitAndWithTheLiteralSums) {
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "this processor has no AVX2 build to compare";
    for (double sigma : {0.002, 0.03, 0.2})
        for (bool ordered : {true, false}) {
            const Fixture f = make(sigma, ordered);
            const std::vector<double> wide = sums(f, numerics::avx2::sum_lanes, ordered);
            const std::vector<double> narrow = sums(f, numerics::baseline::sum_lanes, ordered);
            ASSERT_EQ(wide, narrow) << "sigma " << sigma << (ordered ? "" : ", unordered");
            for (std::size_t g = 0; g < f.h.size(); ++g) {
                long double s0 = 0;
                for (int k = f.first[g]; k <= f.last[g]; ++k) {
                    const long double u =
                        (f.positions[k] - static_cast<long double>(f.h[g])) / sigma;
                    s0 += std::exp(-u * u / 2);
                }
                EXPECT_NEAR(wide[g], static_cast<double>(s0), 1e-14 * (1 + std::fabs(s0)))
                    << "sigma " << sigma << ", column " << g;
            }
        }
}

}  // namespace
