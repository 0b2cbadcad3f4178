// The estimate's cumulative distribution held to the sum of normal
// distributions over every sample and image (tests/oracle), on the cases
// where a window, a run or an image is easy to get wrong; and its quantiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "estimate/cumulative.h"
#include "estimate/estimate.h"
#include "estimate/sample_set.h"
#include "numerics/action_error.h"
#include "oracle/cumulative_oracle.h"
#include "support/uniform.h"

namespace {

struct CumulativeCase {
    std::string name;
    std::vector<double> values;  // sorted
    double spread;
    std::optional<double> lower, upper;
};

void PrintTo(const CumulativeCase& c, std::ostream* out) { *out << c.name; }

// Values rounded to a step of 0.5: runs of equal values.
std::vector<double> rounded(int n) {
    std::vector<double> v = test_support::sorted_uniform(n, 0, 20, 7);
    for (double& x : v)
        x = std::round(x * 2) / 2;
    return v;
}

// A point mass beside a spread of values, and a few values lying on the bounds.
std::vector<double> on_bounds() {
    std::vector<double> v = test_support::sorted_uniform(300, 0, 1, 9);
    v.insert(v.end(), 40, 0.0);
    v.insert(v.end(), 25, 1.0);
    v.insert(v.end(), 100, 0.3);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<CumulativeCase> cases() {
    return {
        {"NoBoundary", test_support::sorted_uniform(500, -3, 5, 1), 0.4, {}, {}},
        {"NarrowSpread", test_support::sorted_uniform(400, 0, 100, 2), 1e-3, {}, {}},
        {"WideSpread", test_support::sorted_uniform(200, 0, 1, 3), 10, {}, {}},
        {"RoundedValues", rounded(1500), 0.05, {}, {}},
        {"PointMassAlone", std::vector<double>(77, 2.5), 0.1, {}, {}},
        {"FarFromZero", test_support::sorted_uniform(300, 1e9, 1e9 + 1, 4), 0.01, {}, {}},
        {"ReflectedAtLower", test_support::sorted_uniform(400, 0, 3, 5), 0.5, 0.0, {}},
        {"ReflectedAtUpper", test_support::sorted_uniform(400, -2, 1, 6), 0.3, {}, 1.0},
        {"ReflectedAtBothOnTheBounds", on_bounds(), 0.08, 0.0, 1.0},
        {"ReflectedAtBothSpreadWiderThanSupport", on_bounds(), 3.0, 0.0, 1.0},
        {"ReflectedAtBothRounded", rounded(800), 0.7, 0.0, 20.0},
    };
}

class Cumulative : public testing::TestWithParam<CumulativeCase> {};

// At points across the support and beyond it, within 1e-12 of the sums; a
// lost run count, a window cut too near, an image left out or a sign of a
// reflection wrong is off by far more.
TEST_P(Cumulative, IsTheSumOfNormalDistributions) {
    const CumulativeCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    const estimate::Boundary boundary{c.lower, c.upper, estimate::BoundaryMethod::reflect};
    const auto [lo, hi] = estimate::default_range(set, c.spread, boundary);
    std::vector<double> x = estimate::even_points(lo - 2 * c.spread, hi + 2 * c.spread, 301);
    // On each distinct value too, where a point mass jumps fastest.
    x.insert(x.end(), c.values.begin(), c.values.begin() + std::min<std::size_t>(50, x.size()));
    const std::vector<double> F = estimate::cumulative(set, c.spread, boundary, x);
    oracle::EstimateCase oc{c.values, c.spread, c.lower, c.upper, oracle::BoundaryMethod::reflect};
    const std::vector<long double> want = oracle::cumulative_at(oc, x);
    for (std::size_t j = 0; j < x.size(); ++j)
        ASSERT_NEAR(F[j], static_cast<double>(want[j]), 1e-12)
            << c.name << " at x = " << x[j] << " (point " << j << ")";
    // From 0 to 1 over the support.
    if (c.lower) {
        EXPECT_EQ(estimate::cumulative(set, c.spread, boundary, std::vector{*c.lower})[0], 0);
    }
    if (c.upper) {
        EXPECT_NEAR(estimate::cumulative(set, c.spread, boundary, std::vector{*c.upper})[0], 1,
                    1e-12);
    }
}

// The median and quartiles are where F reaches 1/4, 1/2 and 3/4: F below p
// at the next double down, at or above it there.
TEST_P(Cumulative, QuantilesAreWhereItReachesTheirShare) {
    const CumulativeCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    const estimate::Boundary boundary{c.lower, c.upper, estimate::BoundaryMethod::reflect};
    const auto [lo, hi] = estimate::default_range(set, c.spread, boundary);
    for (double p : {0.25, 0.5, 0.75}) {
        const std::optional<double> q = estimate::quantile(set, c.spread, boundary, p, lo, hi);
        ASSERT_TRUE(q) << c.name << " p = " << p;
        const double below = std::nextafter(*q, -INFINITY);
        oracle::EstimateCase oc{c.values, c.spread, c.lower, c.upper,
                                oracle::BoundaryMethod::reflect};
        const std::vector<long double> F = oracle::cumulative_at(oc, std::vector{below, *q});
        EXPECT_LE(F[0], p + 1e-12) << c.name << " p = " << p << " q = " << *q;
        EXPECT_GE(F[1], p - 1e-12) << c.name << " p = " << p << " q = " << *q;
    }
}

// Each sample's kernel, n of them, adds up to the density of the direct sum
// within 1e-12 of it at every point of the range drawn; a case of more
// samples is taken every few, keeping its runs and its values on the bounds.
TEST_P(Cumulative, KernelsAddUpToTheDensity) {
    const CumulativeCase& c = GetParam();
    std::vector<double> values;
    const std::size_t n = c.values.size(), most = estimate::kMostKernels;
    for (std::size_t i = 0; i < std::min(n, most); ++i)
        values.push_back(c.values[n <= most ? i : i * n / most]);
    const estimate::SampleSet set(values);
    const estimate::Boundary boundary{c.lower, c.upper, estimate::BoundaryMethod::reflect};
    const auto [lo, hi] = estimate::default_range(set, c.spread, boundary);
    const std::vector<double> x = estimate::even_points(lo, hi, 401);
    const std::vector<std::vector<double>> k = estimate::kernels(set, c.spread, boundary, x);
    ASSERT_EQ(k.size(), values.size()) << c.name;
    oracle::EstimateCase oc{values, c.spread, c.lower, c.upper, oracle::BoundaryMethod::reflect};
    const std::vector<oracle::EstimatePoint> want = oracle::estimate_at(oc, x);
    for (std::size_t j = 0; j < x.size(); ++j) {
        long double sum = 0;
        for (const std::vector<double>& kernel : k)
            sum += kernel[j];
        ASSERT_NEAR(static_cast<double>(sum), static_cast<double>(want[j].density),
                    1e-12 * static_cast<double>(want[j].density))
            << c.name << " at x = " << x[j];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Cumulative, testing::ValuesIn(cases()),
                         [](const auto& row) { return row.param.name; });

// A renormalized density or the linear boundary kernel has no sum to give
// its distribution: refused by name, never a wrong curve.
TEST(Cumulative, IsRefusedWhereTheBoundaryHasNoSum) {
    const estimate::SampleSet set(test_support::sorted_uniform(50, 0, 1, 11));
    for (const auto method :
         {estimate::BoundaryMethod::renormalize, estimate::BoundaryMethod::linear}) {
        const estimate::Boundary boundary{0.0, 1.0, method};
        try {
            estimate::cumulative(set, 0.1, boundary, std::vector{0.5});
            ADD_FAILURE() << "no error for " << static_cast<int>(method);
        } catch (const numerics::ActionError& e) {
            EXPECT_NE(std::string(e.what()).find("cumulative distribution"), std::string::npos)
                << e.what();
        }
    }
}

// Summed value by value, F is refused, with the count, where the values in
// reach of the points come to more terms than it takes at once (10^5
// values, every one in reach of each of 2001 points), and worked out well
// below that (at 100 points).
TEST(Cumulative, IsRefusedPastTheMostTerms) {
    const estimate::SampleSet set(test_support::sorted_uniform(100'000, 0, 1, 17));
    const auto points = [](int n) { return estimate::even_points(0, 1, n); };
    std::string said;
    try {
        estimate::cumulative(set, 1.0, {}, points(2001));
    } catch (const numerics::ActionError& e) {
        said = e.what();
    }
    EXPECT_EQ(said,
              "the cumulative distribution is summed value by value: here it would take "
              "200100000 terms, more than 2e+08; take a narrower range or spread, or fewer "
              "values");
    const std::vector<double> F = estimate::cumulative(set, 1.0, {}, points(100));
    ASSERT_EQ(F.size(), 100u);
    EXPECT_LT(F.front(), F.back());
}

TEST(Kernels, AreRefusedPastTheMostSamples) {
    const estimate::SampleSet set(
        test_support::sorted_uniform(estimate::kMostKernels + 1, 0, 1, 13));
    try {
        estimate::kernels(set, 0.1, {}, std::vector{0.5});
        ADD_FAILURE() << "no error";
    } catch (const numerics::ActionError& e) {
        EXPECT_NE(std::string(e.what()).find("up to 300 samples, not 301"), std::string::npos)
            << e.what();
    }
}

}  // namespace
