// The lane kernel behind the kernel sums and the sensed densities: its two
// builds must agree bit for bit, so that a picture never depends on the
// processor that drew it, and both must follow the literal sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "numerics/gauss_lanes.h"

namespace {

using numerics::GaussLiteral;

struct Fixture {
    std::vector<double> centres, columns;
    std::vector<std::int64_t> first, last;
    double sigma;
};

// Centres in order (or shuffled), and for each of 37 columns the window from
// the last centre below h - f to the last one below h + f.
Fixture make(double sigma, bool ordered) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> position(-1.0, 2.0);
    Fixture f{std::vector<double>(900), {}, {}, {}, sigma};
    for (double& p : f.centres)
        p = position(rng);
    std::sort(f.centres.begin(), f.centres.end());
    const double reach = 6.4378980788680416 * sigma;
    const auto below = [&](double x) {
        return std::max<std::int64_t>(
            0, std::lower_bound(f.centres.begin(), f.centres.end(), x) - f.centres.begin() - 1);
    };
    for (int g = 0; g < 37; ++g) {
        const double h = g / 36.0;
        f.columns.push_back(h);
        f.first.push_back(below(h - reach));
        f.last.push_back(below(h + reach));
    }
    if (!ordered) std::shuffle(f.centres.begin(), f.centres.end(), rng);
    return f;
}

using Kernel = void (*)(const numerics::GaussWindows&, GaussLiteral, bool,
                        const numerics::GaussSums&, int);

std::vector<double> sums(const Fixture& f, Kernel kernel, GaussLiteral literal, bool ordered) {
    const std::size_t n = f.columns.size();
    std::vector<double> all(3 * n);
    const numerics::GaussSums out{{all.data(), n}, {all.data() + n, n}, {all.data() + 2 * n, n}};
    for (std::size_t g0 = 0; g0 < n; g0 += numerics::kGaussLanes)
        kernel({f.centres, f.columns, f.first, f.last, f.sigma}, literal, ordered, out,
               static_cast<int>(g0));
    return all;
}

TEST(GaussLanes, BothBuildsAgreeBitForBitAndFollowTheLiteralSums) {
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 build to compare on this processor";
    for (GaussLiteral literal : {GaussLiteral::kernel_sums, GaussLiteral::density})
        for (double sigma : {0.002, 0.03, 0.2})
            for (bool ordered : {true, false}) {
                const Fixture f = make(sigma, ordered);
                const std::vector<double> wide =
                    sums(f, numerics::avx2::sum_lanes, literal, ordered);
                ASSERT_EQ(wide, sums(f, numerics::baseline::sum_lanes, literal, ordered))
                    << "sigma " << sigma << (ordered ? "" : ", unordered");
                for (std::size_t g = 0; g < f.columns.size(); ++g) {
                    long double s0 = 0;
                    for (std::int64_t k = f.first[g]; k <= f.last[g]; ++k) {
                        const long double u =
                            (f.centres[k] - static_cast<long double>(f.columns[g])) / sigma;
                        s0 += std::exp(-u * u / 2);
                    }
                    EXPECT_NEAR(wide[g], static_cast<double>(s0), 1e-14 * (1 + std::fabs(s0)))
                        << "sigma " << sigma << ", column " << g;
                }
            }
}

}  // namespace
