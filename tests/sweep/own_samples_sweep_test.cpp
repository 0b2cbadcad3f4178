// Above 10 000 samples the kernel sums come from binned moments. Every
// derived curve they draw must lie on the rows of the curve the literal sums
// draw, in every column whose row more than rounding noise decides, have its
// gaps where that curve has them, and end with the same error where there
// is one; and its values, as a user exports them, must lie within a stated
// bound of the kernel estimate written from its definition. Point masses
// and stores on the two ends of the support are where the bins are least
// accurate, and where whole curves are rounding noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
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

// 80 % of the values exactly 0 and the rest a long tail: a point mass at
// the lower end of the support, with the tail's largest value at the upper.
std::vector<double> mostly_zeros(int n) {
    test_support::Uniform u{4};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i % 5 ? 0.0 : -std::log(u()));
    return v;
}

// Every value on one of the two ends of the support, every `every`-th one
// on the upper end.
std::vector<double> two_ends(int n, int every) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i % every ? 0.0 : 1.0);
    return v;
}

struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<int> spreads;
};

// The largest deviation of each curve from the kernel estimate written from
// its definition, relative to the curve's largest magnitude (seen: 4.0e-12,
// 1.6e-10, 1.9e-10, 5.4e-12, 4.8e-12, all with the two ends at 67 px): each
// bin's series, cut after eps^6, is within about 5e-7 of its weight, which
// point masses near a window's end show most. A window that took the bins
// crossing its ends whole was off by 5e-4 in the mean (two clusters, 17 px).
constexpr double kTolerance[5] = {1e-11, 5e-10, 5e-10, 2e-11, 2e-11};

// Whether the row of each column is decided by the value: the curve's
// unrounded row, as the picture computes it from the literal sums, lies
// further from a rounding boundary than twice their rounding noise can
// move it (the value's and the range ends' distance from the definition).
// Where a curve is 0 in truth, or a value sits on a half row (0 on a curve
// symmetric about it), the sign of that noise picks the row.
std::vector<bool> decided_rows(int type, const std::vector<double>& literal,
                               const std::vector<double>& truth) {
    const auto range = [&](const std::vector<double>& v) {
        double lo = INFINITY, hi = -INFINITY;
        for (const double x : v)
            if (!std::isnan(x)) lo = std::min(lo, x), hi = std::max(hi, x);
        return std::pair(type == 0 ? 0.0 : lo, hi);
    };
    const auto [b, hi] = range(literal);
    const auto [true_b, true_hi] = range(truth);
    const double scale = 1 / (hi - static_cast<long double>(b));
    const long double rows = 285;  // the picture's height less one
    std::vector<bool> decided(literal.size());
    for (std::size_t g = 0; g < literal.size(); ++g) {
        if (std::isnan(literal[g])) continue;
        const double t = (literal[g] - static_cast<long double>(b)) * scale;
        const long double row = (1 - static_cast<long double>(t)) * rows;
        const long double from_boundary = std::fabs(row - std::floor(row) - 0.5L);
        const long double noise =
            std::fabs(literal[g] - truth[g]) + std::fabs(b - true_b) + std::fabs(hi - true_hi);
        decided[g] = from_boundary > 2 * rows * std::fabs(scale) * noise + 1e-12L;
    }
    return decided;
}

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
    const double from = sorted.front(), to = sorted.back();
    montecarlo::store_own_samples(montecarlo::own_samples_store(sorted, from, to),
                                  {"own.csv", "", 1, 0, from, to}, 10.0 / W);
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
            const std::vector<double>& truth = want.values[type];
            // Own samples' mean and spread have gaps where no weight reaches.
            for (int g = 0; g < W; ++g)
                ASSERT_EQ(std::isnan(b.values[g]), std::isnan(e.values[g]))
                    << what << ", column " << g;
            const auto defined = [&](int g) { return !std::isnan(e.values[g]); };
            const std::vector<bool> decided = decided_rows(type, e.values, truth);
            for (int g = 0; g < W; ++g)
                if (decided[g]) {
                    ASSERT_EQ(b.rows[g], e.rows[g]) << what << ", column " << g;
                }
            // Beyond the rounding noise the literal sums carry themselves,
            // which is all a curve that is 0 in truth consists of.
            const double noise = test_support::deviation(e.values, truth, defined).relative;
            const test_support::Deviation d = test_support::deviation(b.values, truth, defined);
            EXPECT_LE(d.relative, kTolerance[type] + 2 * noise)
                << what << ": " << d.describe(b.values, truth);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, OwnSamplesSweep,
    ::testing::Values(
        Case{"TwoClusters_20000", two_clusters(20'000), {1, 2, 3, 5, 10, 17, 20, 30, 100}},
        Case{"WaitingTimes_100000", waiting_times(100'000), {1, 4, 16, 64, 100}},
        Case{"MostlyZeros_40000", mostly_zeros(40'000), {1, 3, 5, 9, 17, 34, 50, 67, 100}},
        Case{"TwoEndsHalf_20000", two_ends(20'000, 2), {1, 3, 5, 9, 17, 30, 34, 50, 67, 100}},
        Case{"TwoEndsTenth_20000", two_ends(20'000, 10), {1, 3, 5, 9, 17, 30, 34, 50, 67, 100}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
