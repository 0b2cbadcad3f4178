// The estimate's cumulative distribution held to the sum of normal
// distributions over every sample and image (tests/oracle), on the cases
// where a window, a run or an image is easy to get wrong; and its quantiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "estimate/cumulative.h"
#include "estimate/estimate.h"
#include "estimate/sample_set.h"
#include "numerics/action_error.h"
#include "oracle/cumulative_oracle.h"
#include "support/uniform.h"

namespace {

// Sorted values, made when their case runs: a case of 10^6 values made
// before any test does would be made by every run of the tests' program.
struct Values {
    std::function<std::vector<double>()> make;
    Values(std::vector<double> v) : make([v = std::move(v)] { return v; }) {}
    template <class Make>
    requires std::is_invocable_r_v<std::vector<double>, Make> Values(Make made)
        : make(std::move(made)) {}
};

struct CumulativeCase {
    std::string name;
    Values values;
    double spread;
    std::optional<double> lower, upper;
    int points = 301;  // fewer where the oracle's sums over 10^6 values are slow
};

void PrintTo(const CumulativeCase& c, std::ostream* out) { *out << c.name; }

// Values rounded to a step of 0.5: runs of equal values.
std::vector<double> rounded(int n) {
    std::vector<double> v = test_support::sorted_uniform(n, 0, 20, 7);
    for (double& x : v)
        x = std::round(x * 2) / 2;
    return v;
}

// A point mass beside a spread of values, and values lying on the bounds,
// `n` of them spread over [0, 1] and some hundreds of times n / 300 in runs.
std::vector<double> on_bounds(int n = 300) {
    std::vector<double> v = test_support::sorted_uniform(n, 0, 1, 9);
    const auto times = [&](int count) { return static_cast<std::size_t>(count * n / 300); };
    v.insert(v.end(), times(40), 0.0);
    v.insert(v.end(), times(25), 1.0);
    v.insert(v.end(), times(100), 0.3);
    std::sort(v.begin(), v.end());
    return v;
}

// Point masses of different weights among a few spread values.
std::vector<double> point_masses() {
    std::vector<double> v = test_support::sorted_uniform(3000, -1, 4, 21);
    v.insert(v.end(), 20000, 0.25);
    v.insert(v.end(), 7000, 1.0 / 3);
    v.insert(v.end(), 900, 3.75);
    std::sort(v.begin(), v.end());
    return v;
}

// Two dense clusters far apart, a few values alone in the gap between.
std::vector<double> sparse_gaps() {
    std::vector<double> v = test_support::sorted_uniform(10000, 0, 1, 22);
    const std::vector<double> far = test_support::sorted_uniform(10000, 1000, 1001, 23);
    v.insert(v.end(), far.begin(), far.end());
    v.insert(v.end(), {250.0, 500.0, 500.0, 777.125});
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<CumulativeCase> cases() {
    const auto many = [] { return test_support::sorted_uniform(20000, 0, 1, 24); };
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
        // Enough values to be binned: each path against the same sums.
        {"ManyRounded", [] { return rounded(50000); }, 0.2, {}, {}},
        {"ManyPointMasses", [] { return point_masses(); }, 0.05, {}, {}},
        {"ManySparseGaps", [] { return sparse_gaps(); }, 0.02, {}, {}},
        {"ManyTinySpread", many, 1e-6, {}, {}},
        {"ManyHugeSpread", many, 10, {}, {}},
        {"ManyReflectedAtBothOnTheBounds", [] { return on_bounds(20000); }, 0.01, 0.0, 1.0},
        {"ManyReflectedAtBothHugeSpread", on_bounds(3000), 10, 0.0, 1.0, 61},
        {"ManyReflectedAtUpperRounded", [] { return rounded(30000); }, 0.3, {}, 20.0},
        {"MillionReflectedAtLower",
         [] { return test_support::sorted_uniform(1'000'000, 0, 3, 25); },
         0.05,
         0.0,
         {},
         41},
        {"MillionReflectedAtBothOnTheBounds", [] { return on_bounds(1'000'000); }, 0.02, 0.0, 1.0,
         41},
    };
}

class Cumulative : public testing::TestWithParam<CumulativeCase> {};

// At points across the support and beyond it, within 1e-12 of the sums,
// each way of taking the values in reach: value by value, from bins
// wherever the set has them, and as chosen; a lost run count, a window cut
// too near, a bin's series with a wrong sign or term, a bin counted both
// whole and by its series, an image left out or a sign of a reflection
// wrong is off by far more.
TEST_P(Cumulative, IsTheSumOfNormalDistributions) {
    const CumulativeCase& c = GetParam();
    const std::vector<double> values = c.values.make();
    const estimate::SampleSet set(values);
    const estimate::Boundary boundary{c.lower, c.upper, estimate::BoundaryMethod::reflect};
    const auto [lo, hi] = estimate::default_range(set, c.spread, boundary);
    std::vector<double> x = estimate::even_points(lo - 2 * c.spread, hi + 2 * c.spread, c.points);
    // On distinct values too, where a point mass jumps fastest.
    for (std::size_t i = 0; i < values.size(); i += values.size() / 50 + 1)
        x.push_back(values[i]);
    oracle::EstimateCase oc{values, c.spread, c.lower, c.upper, oracle::BoundaryMethod::reflect};
    const std::vector<long double> want = oracle::cumulative_at(oc, x);
    for (const auto path :
         {estimate::SumsPath::chosen, estimate::SumsPath::direct, estimate::SumsPath::binned}) {
        const std::vector<double> F = estimate::cumulative(set, c.spread, boundary, x, path);
        for (std::size_t j = 0; j < x.size(); ++j)
            ASSERT_NEAR(F[j], static_cast<double>(want[j]), 1e-12)
                << c.name << " at x = " << x[j] << " (point " << j << "), path "
                << static_cast<int>(path);
    }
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
    const std::vector<double> values = c.values.make();
    const estimate::SampleSet set(values);
    const estimate::Boundary boundary{c.lower, c.upper, estimate::BoundaryMethod::reflect};
    const auto [lo, hi] = estimate::default_range(set, c.spread, boundary);
    for (double p : {0.25, 0.5, 0.75}) {
        const std::optional<double> q = estimate::quantile(set, c.spread, boundary, p, lo, hi);
        ASSERT_TRUE(q) << c.name << " p = " << p;
        const double below = std::nextafter(*q, -INFINITY);
        oracle::EstimateCase oc{values, c.spread, c.lower, c.upper,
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
    const std::vector<double> all = c.values.make();
    std::vector<double> values;
    const std::size_t n = all.size(), most = estimate::kMostKernels;
    for (std::size_t i = 0; i < std::min(n, most); ++i)
        values.push_back(all[n <= most ? i : i * n / most]);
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

// Every value of 10^5 in reach of each of 2001 points, 2e8 terms value by
// value: worked out, and the sums' own at every tenth point.
TEST(Cumulative, TakesAnyCountOfTermsInReach) {
    const std::vector<double> values = test_support::sorted_uniform(100'000, 0, 1, 17);
    const estimate::SampleSet set(values);
    const std::vector<double> x = estimate::even_points(-1, 2, 2001);
    const std::vector<double> F = estimate::cumulative(set, 1.0, {}, x);
    std::vector<double> some;
    for (std::size_t j = 0; j < x.size(); j += 10)
        some.push_back(x[j]);
    const std::vector<long double> want = oracle::cumulative_at({values, 1.0}, some);
    for (std::size_t j = 0; j < some.size(); ++j)
        ASSERT_NEAR(F[10 * j], static_cast<double>(want[j]), 1e-12) << "x = " << some[j];
}

// The renormalized density and the linear boundary kernel, whose integrals
// are not 1: F is that of the density as drawn over its whole integral.
struct DrawnCase {
    std::string name;
    std::vector<double> values;  // sorted
    double spread;
    std::optional<double> lower, upper;
    estimate::BoundaryMethod method;
    bool clipped = false;  // the linear density is drawn as 0 somewhere
};

void PrintTo(const DrawnCase& c, std::ostream* out) { *out << c.name; }

// Values well away from the lower bound, rising steeply: the linear
// boundary kernel's density dips below 0 between them and the bound.
std::vector<double> away_from_bound() {
    std::vector<double> v = test_support::sorted_uniform(200, 1, 2, 31);
    v.insert(v.end(), 60, 1.0);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<DrawnCase> drawn_cases() {
    using M = estimate::BoundaryMethod;
    const std::vector<double> narrow = test_support::sorted_uniform(150, 0, 0.01, 32);
    return {
        {"RenormalizedOnTheBounds", on_bounds(), 0.08, 0.0, 1.0, M::renormalize},
        {"LinearOnTheBounds", on_bounds(), 0.08, 0.0, 1.0, M::linear},
        {"RenormalizedNarrowSupport", narrow, 1.0, 0.0, 0.01, M::renormalize},
        {"LinearNarrowSupport", narrow, 1.0, 0.0, 0.01, M::linear},
        {"RenormalizedAtLower",
         test_support::sorted_uniform(300, 0, 3, 33),
         0.4,
         0.0,
         {},
         M::renormalize},
        {"LinearAtUpper", test_support::sorted_uniform(300, -2, 1, 34), 0.3, {}, 1.0, M::linear},
        {"LinearClipped", away_from_bound(), 0.5, 0.0, {}, M::linear, true},
        {"RenormalizedFarBoundsNarrowSpread", test_support::sorted_uniform(400, 0, 1, 35), 2e-3,
         0.0, 1.0, M::renormalize},
        {"LinearManyOnTheBounds", on_bounds(4000), 0.05, 0.0, 1.0, M::linear},
    };
}

oracle::BoundaryMethod oracle_method(estimate::BoundaryMethod m) {
    return m == estimate::BoundaryMethod::linear ? oracle::BoundaryMethod::linear
                                                 : oracle::BoundaryMethod::renormalize;
}

class DrawnCumulative : public testing::TestWithParam<DrawnCase> {};

// Within 1e-12 of adaptive quadrature of the direct sums' density at points
// across the support and beyond; 0 at the lower end and 1 at the upper. A
// panel left out, a clipped stretch counted, a tail of the plain sum on the
// wrong side or F left unnormalized is off by far more.
TEST_P(DrawnCumulative, IsTheIntegralOfTheDensityDrawn) {
    const DrawnCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    const estimate::Boundary boundary{c.lower, c.upper, c.method};
    const auto [lo, hi] = estimate::default_range(set, c.spread, boundary);
    std::vector<double> x = estimate::even_points(lo - c.spread, hi + c.spread, 97);
    x.insert(x.end(), {c.values.front(), c.values.back(), c.values[c.values.size() / 3]});
    const oracle::EstimateCase oc{c.values, c.spread, c.lower, c.upper, oracle_method(c.method)};
    const std::vector<double> F = estimate::cumulative(set, c.spread, boundary, x);
    const std::vector<long double> want = oracle::drawn_cumulative_at(oc, x);
    for (std::size_t j = 0; j < x.size(); ++j)
        ASSERT_NEAR(F[j], static_cast<double>(want[j]), 1e-12) << c.name << " at x = " << x[j];
    if (c.lower) {
        EXPECT_EQ(estimate::cumulative(set, c.spread, boundary, std::vector{*c.lower})[0], 0);
    }
    if (c.upper) {
        EXPECT_NEAR(estimate::cumulative(set, c.spread, boundary, std::vector{*c.upper})[0], 1,
                    1e-12);
    }
    // The case clips where it is meant to, and only there.
    const estimate::Curves drawn = estimate::evaluate(set, c.spread, boundary, x);
    EXPECT_EQ(std::ranges::any_of(drawn.clipped, [](bool b) { return b; }), c.clipped) << c.name;
}

TEST_P(DrawnCumulative, QuantilesAreWhereItReachesTheirShare) {
    const DrawnCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    const estimate::Boundary boundary{c.lower, c.upper, c.method};
    const auto [lo, hi] = estimate::default_range(set, c.spread, boundary);
    const oracle::EstimateCase oc{c.values, c.spread, c.lower, c.upper, oracle_method(c.method)};
    for (double p : {0.25, 0.5, 0.75}) {
        const std::optional<double> q = estimate::quantile(set, c.spread, boundary, p, lo, hi);
        ASSERT_TRUE(q) << c.name << " p = " << p;
        const double below = std::nextafter(*q, -INFINITY);
        const std::vector<long double> F = oracle::drawn_cumulative_at(oc, std::vector{below, *q});
        EXPECT_LE(F[0], p + 1e-12) << c.name << " p = " << p << " q = " << *q;
        EXPECT_GE(F[1], p - 1e-12) << c.name << " p = " << p << " q = " << *q;
    }
}

// The samples' terms add up to the density of the direct sums where it is
// drawn, and to a negative sum where it is clipped to 0.
TEST_P(DrawnCumulative, KernelsAddUpToTheDensity) {
    const DrawnCase& c = GetParam();
    std::vector<double> values;
    const std::size_t n = c.values.size(), most = estimate::kMostKernels;
    for (std::size_t i = 0; i < std::min(n, most); ++i)
        values.push_back(c.values[n <= most ? i : i * n / most]);
    const estimate::SampleSet set(values);
    const estimate::Boundary boundary{c.lower, c.upper, c.method};
    const auto [lo, hi] = estimate::default_range(set, c.spread, boundary);
    const std::vector<double> x = estimate::even_points(lo, hi, 401);
    const std::vector<std::vector<double>> k = estimate::kernels(set, c.spread, boundary, x);
    ASSERT_EQ(k.size(), values.size()) << c.name;
    const oracle::EstimateCase oc{values, c.spread, c.lower, c.upper, oracle_method(c.method)};
    const std::vector<oracle::EstimatePoint> want = oracle::estimate_at(oc, x);
    for (std::size_t j = 0; j < x.size(); ++j) {
        long double sum = 0;
        for (const std::vector<double>& kernel : k)
            sum += kernel[j];
        if (want[j].clipped) {
            EXPECT_LT(sum, 0) << c.name << " at x = " << x[j];
            continue;
        }
        ASSERT_NEAR(static_cast<double>(sum), static_cast<double>(want[j].density),
                    1e-12 * static_cast<double>(want[j].density))
            << c.name << " at x = " << x[j];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawnCumulative, testing::ValuesIn(drawn_cases()),
                         [](const auto& row) { return row.param.name; });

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
