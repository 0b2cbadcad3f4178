// Above 10 000 samples the kernel sums come from binned moments. Every
// derived curve they draw must lie on the rows of the curve the literal sums
// draw, in every column, and end with the same error where there is one; and
// its values, as a user exports them, must lie within a stated bound of the
// kernel estimate written from its definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/montecarlo.h"
#include "numerics/testing.h"
#include "oracle/montecarlo_oracle.h"
#include "support/derived_curves.h"
#include "support/uniform.h"

namespace {

constexpr int W = 532;

// Two narrow clusters with a wide gap between them, and a long-tailed set
// that piles up at its lower end, where the reflection matters most.
std::vector<double> two_clusters(int n) {
    test_support::Uniform u{1};
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        const double normal = std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u());
        v.push_back(i % 2 ? 0.3 + 0.05 * normal : 0.8 + 0.01 * normal);
    }
    return v;
}

std::vector<double> waiting_times(int n) {
    test_support::Uniform u{2};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(-std::log(u()));
    return v;
}

struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<int> spreads;
};

// The largest deviation of each curve from the kernel estimate written from
// its definition, relative to the curve's largest magnitude (seen: 1.4e-10,
// 7.2e-6, 7.5e-5, 2.9e-9, 7.2e-8). Bins take in or leave out whole the
// samples at a window's edge, whose weights are near 1e-9: in the gaps, where
// little else weighs, that moves the ratio curves, the mean and spread, most.
constexpr double kTolerance[5] = {5e-10, 3e-5, 3e-4, 1e-8, 3e-7};

class OwnSamplesSweep : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        montecarlo::reset();
        montecarlo::mc_set_target(picture);
    }

    canvas::Picture picture{W, 286};
};

TEST_P(OwnSamplesSweep, BinnedSumsDrawTheCurvesOfTheLiteralOnes) {
    const Case& c = GetParam();
    std::vector<double> sorted = c.values;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_GT(sorted.size(), std::size_t{montecarlo::exact_sums_limit});
    montecarlo::store_own_samples(sorted, {"own.csv", "", 1, 0, sorted.front(), sorted.back()},
                                  10.0 / W);
    for (int spread : c.spreads) {
        const double sigma = static_cast<long double>(spread) / W;
        montecarlo::kernel_sums(W, sigma);
        std::vector<test_support::ExportedCurve> binned;
        for (int type = 0; type < 5; ++type)
            binned.push_back(test_support::exported_curve(picture, type, sigma));
        auto literal = oracle::kernel_sums(montecarlo::sample_store(), W, sigma);
        montecarlo::replace_sums(std::move(literal.w), std::move(literal.uw),
                                 std::move(literal.uuw), sigma);
        const oracle::DerivedCurves want =
            oracle::derived_curves(montecarlo::sample_store(), W, sigma);
        for (int type = 0; type < 5; ++type) {
            const std::string what = std::string(c.name) + ", spread " + std::to_string(spread) +
                                     ", " + test_support::derived_names[type];
            const test_support::ExportedCurve& b = binned[type];
            const test_support::ExportedCurve e =
                test_support::exported_curve(picture, type, sigma);
            ASSERT_EQ(b.error, e.error) << what;
            if (!e.error.empty()) continue;
            for (int g = 0; g < W; ++g)
                ASSERT_EQ(b.rows[g], e.rows[g]) << what << ", column " << g;
            const test_support::Deviation d = test_support::deviation(b.values, want.values[type]);
            EXPECT_LE(d.relative, kTolerance[type])
                << what << ": " << d.describe(b.values, want.values[type]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, OwnSamplesSweep,
    ::testing::Values(Case{"TwoClusters_20000", two_clusters(20'000), {1, 2, 3, 5, 10, 30, 100}},
                      Case{"WaitingTimes_100000", waiting_times(100'000), {1, 4, 16, 64, 100}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
