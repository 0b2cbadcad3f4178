// Modes, antimodes and critical spreads held to a direct computation in
// extended precision (tests/oracle/modes_oracle), on mixtures, a normal
// sample, rounded values, point masses, a gap where the slope underflows and
// at bounds; and the smoothed bootstrap's p-values on samples whose number
// of modes is plain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/modes.h"
#include "estimate/sample_set.h"
#include "numerics/action_error.h"
#include "numerics/progress.h"
#include "oracle/modes_oracle.h"
#include "support/uniform.h"

namespace {

// Engine and distribution are created afresh on each call, so one start gives one sample, whatever
// ran before. The standard fixes the engine's sequence but not how normal_distribution uses it, so
// another standard library may give other values. They come in the order drawn; callers sort them.
std::vector<double> normals(int n, double mean, double sd, std::uint64_t start) {
    std::mt19937_64 generator(start);
    std::normal_distribution<double> normal(mean, sd);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v)
        x = normal(generator);
    return v;
}

// Takes its argument by value, so the caller's vector keeps its order unless it is moved in.
std::vector<double> sorted(std::vector<double> v) {
    std::ranges::sort(v);
    return v;
}

// Sorts after appending, so neither input has to be in order.
std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return sorted(std::move(a));
}

// Gives 2 x each values and uses up two starts, start and start + 1, so that the second bump is
// not the first one shifted. A third bump needs a start beyond both: ThreeBumps takes 22 and 23
// here and 24 for its own.
std::vector<double> two_bumps(int each, double apart, std::uint64_t start) {
    return joined(normals(each, 0, 1, start), normals(each, apart, 1, start + 1));
}

// Rounding to halves makes many ties: 0.7 becomes 1.4, then 1, then 0.5. The draws come unsorted,
// hence the sort at the end.
std::vector<double> rounded_normals() {
    std::vector<double> v = normals(400, 0, 1, 31);
    for (double& x : v)
        x = std::round(x * 2) / 2;
    return sorted(std::move(v));
}

// Fifteen values on three distinct points, with weights 5, 3 and 7. They are appended in ascending
// order, so no sort is needed.
std::vector<double> point_masses() {
    std::vector<double> v(5, 0.0);
    v.insert(v.end(), 3, 1.0);
    v.insert(v.end(), 7, 3.0);
    return v;
}

// Values crowding towards 0, where a bound is declared.
std::vector<double> crowding_at_zero() {
    std::vector<double> v = test_support::sorted_uniform(300, 0, 1, 12);
    // Squaring keeps the order of values that are not negative, so the sample stays sorted. It
    // maps 0..1 onto 0..3 and packs the low end: 0.1 goes to 0.03, 0.5 to 0.75. The results thus
    // stay within the bounds 0 and 3 that the cases declare.
    for (double& x : v)
        x = 3 * x * x;
    return v;
}

// An empty lower or upper means no bound on that side, and method then has nothing to act on if
// both are empty. The defaults let a row stop after the last field it needs.
struct TurningCase {
    std::string name;
    std::vector<double> values;  // sorted
    double spread;
    std::optional<double> lower{}, upper{};
    estimate::BoundaryMethod method = estimate::BoundaryMethod::reflect;
    std::optional<std::pair<double, double>> range{};  // default_range unless given
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const TurningCase& c, std::ostream* out) { *out << c.name; }

// The oracle has an enum of its own, so the two are matched by name here and not by a cast that
// would rest on their order. The switch has no default, which lets a compiler warn when an
// enumerator is added; the last return serves only a value that no case names.
oracle::BoundaryMethod oracle_method(estimate::BoundaryMethod m) {
    switch (m) {
        case estimate::BoundaryMethod::reflect:
            return oracle::BoundaryMethod::reflect;
        case estimate::BoundaryMethod::renormalize:
            return oracle::BoundaryMethod::renormalize;
        case estimate::BoundaryMethod::linear:
            return oracle::BoundaryMethod::linear;
    }
    return oracle::BoundaryMethod::reflect;
}

std::vector<TurningCase> turning_cases() {
    using estimate::BoundaryMethod;
    // The first two rows hold the same sample, as they share a start, and differ only in the
    // range: 2 to 10 leaves out the centre of the bump at 0, so turning points must be right for a
    // part of the curve too.
    return {
        {"BimodalMixture", two_bumps(200, 5, 1), 0.6},
        {"BimodalMixtureShownInPart",
         two_bumps(200, 5, 1),
         0.6,
         {},
         {},
         BoundaryMethod::reflect,
         std::pair{2.0, 10.0}},
        {"NormalSampleNarrowSpread", sorted(normals(500, 0, 1, 3)), 0.12},
        {"RoundedValues", rounded_normals(), 0.12},
        {"PointMasses", point_masses(), 0.3},
        // The slope underflows the doubles across the gap; the antimode is there all the same.
        {"ClustersFarApart", joined(std::vector<double>(3, 0.0), {100.0}), 1.0},
        {"ReflectedAtLower", crowding_at_zero(), 0.3, 0.0},
        {"ReflectedAtBoth", crowding_at_zero(), 0.15, 0.0, 3.0},
        {"RenormalizedAtLower", crowding_at_zero(), 0.3, 0.0, {}, BoundaryMethod::renormalize},
        {"LinearAtLower", crowding_at_zero(), 0.3, 0.0, {}, BoundaryMethod::linear},
        {"ManyValuesFromBins", two_bumps(2500, 3, 7), 0.25},
    };
}

class TurningPointsTest : public testing::TestWithParam<TurningCase> {};

TEST_P(TurningPointsTest, AgreeWithTheDirectSumsWithinABillionthOfTheRange) {
    const TurningCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    const estimate::Boundary boundary{c.lower, c.upper, c.method};
    // Both sides search the same interval, so a turning point near an end is not counted by one
    // and missed by the other for want of a common range.
    const auto [from, to] = c.range ? *c.range : estimate::default_range(set, c.spread, boundary);
    const estimate::TurningPoints got = estimate::turning_points(set, c.spread, boundary, from, to);
    const oracle::EstimateCase oc{c.values, c.spread, c.lower, c.upper, oracle_method(c.method)};
    const oracle::Turning want = oracle::turning_points(oc, from, to, 20000);
    // The sizes are asserted, not just expected, because the loops below index both lists by the
    // oracle's length. The check that there is a mode keeps the test from passing on two empty
    // lists.
    ASSERT_EQ(got.modes.size(), want.modes.size());
    ASSERT_EQ(got.antimodes.size(), want.antimodes.size());
    ASSERT_FALSE(want.modes.empty());
    // The tolerance scales with the interval: for the range 2 to 10 it is 8e-9.
    const double within = 1e-9 * (to - from);
    for (std::size_t j = 0; j < want.modes.size(); ++j)
        EXPECT_NEAR(got.modes[j], static_cast<double>(want.modes[j]), within) << "mode " << j;
    for (std::size_t j = 0; j < want.antimodes.size(); ++j)
        EXPECT_NEAR(got.antimodes[j], static_cast<double>(want.antimodes[j]), within)
            << "antimode " << j;
    // mode_count is given no range, so this holds for the whole curve even where the case shows
    // only a part.
    EXPECT_EQ(estimate::mode_count(set, c.spread, boundary) > 0, true);
}

INSTANTIATE_TEST_SUITE_P(Modes, TurningPointsTest, testing::ValuesIn(turning_cases()),
                         [](const auto& row) { return row.param.name; });

TEST(Modes, ClustersFarApartHaveTheirAntimodeWhereTheSlopesBalance) {
    // 3 values at 0 and 1 at 100, spread 1: 3 x e^(-x^2/2) = (100 - x) e^(-(100 - x)^2/2),
    // i.e. x = 50 + ln(3 x / (100 - x)) / 100, solved by iteration.
    double x = 50;
    // Each step shrinks the error about 2500 times, as the right side has slope (1/x + 1/(100 -
    // x)) / 100 = 0.0004 near 50. The first step gives 50 + ln(3) / 100 = 50.010986, the next
    // moves it by some 4e-6, and the rest change nothing that matters.
    for (int i = 0; i < 50; ++i)
        x = 50 + std::log(3 * x / (100 - x)) / 100;
    const estimate::SampleSet set(joined(std::vector<double>(3, 0.0), {100.0}));
    // The range reaches 3 spreads past the outer values, so both modes lie inside it. Midway each
    // term is about e^(-1250), far below the smallest double, so the antimode cannot be found from
    // a plain sum of the slopes there.
    const estimate::TurningPoints t = estimate::turning_points(set, 1.0, {}, -3, 103);
    ASSERT_EQ(t.antimodes.size(), 1u);
    EXPECT_NEAR(t.antimodes[0], x, 1e-7);
    EXPECT_EQ(t.modes.size(), 2u);
}

// The count takes no range while the placing does, so equality also requires default_range to be
// wide enough to leave no mode outside.
TEST(Modes, TheCountMatchesTheModesPlacedOverTheDefaultRange) {
    const estimate::SampleSet set(sorted(normals(500, 0, 1, 3)));
    for (double spread : {0.05, 0.12, 0.3, 1.0}) {
        const auto [from, to] = estimate::default_range(set, spread, {});
        EXPECT_EQ(static_cast<std::size_t>(estimate::mode_count(set, spread, {})),
                  estimate::turning_points(set, spread, {}, from, to).modes.size())
            << spread;
    }
}

struct CriticalCase {
    std::string name;
    std::vector<double> values;
    int count;
};

void PrintTo(const CriticalCase& c, std::ostream* out) { *out << c.name; }

class CriticalSpreadsTest : public testing::TestWithParam<CriticalCase> {};

// Checks each spread from both sides before bisecting: the oracle must count more than k modes at
// got / 1.5 and at most k at got * 1.5. For 0.6 that bracket is 0.4 to 0.9.
TEST_P(CriticalSpreadsTest, AgreeWithBisectionOnTheDirectCountOfModes) {
    const CriticalCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    const std::vector<double> h = estimate::critical_spreads(set, {}, c.count);
    ASSERT_EQ(h.size(), static_cast<std::size_t>(c.count));
    for (int k = 1; k <= c.count; ++k) {
        // Spreads are stored from k = 1, so the one for at most k modes is at k - 1.
        const double got = h[static_cast<std::size_t>(k - 1)];
        ASSERT_TRUE(std::isfinite(got)) << k;
        // The oracle's bracket: wide around the value found, checked by its own count.
        const double lo = got / 1.5, hi = got * 1.5;
        // Without bounds the curve only rises left of the smallest value and only falls right of
        // the largest, so no mode can lie outside this interval.
        const auto [small, large] = std::ranges::minmax(c.values);
        ASSERT_GT(oracle::turning_points({c.values, lo}, small, large, 4000).modes.size(),
                  static_cast<std::size_t>(k));
        ASSERT_LE(oracle::turning_points({c.values, hi}, small, large, 4000).modes.size(),
                  static_cast<std::size_t>(k));
        const double want = oracle::critical_spread(c.values, k, lo, hi, 1e-8, 4000);
        // Compares the ratio with 1, which makes the tolerance relative and the same for narrow
        // and wide spreads.
        EXPECT_NEAR(got / want, 1, 1e-6) << "k = " << k << ": " << got << " against " << want;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CriticalSpreadsTest,
                         testing::ValuesIn(std::vector<CriticalCase>{
                             {"BimodalMixture", two_bumps(75, 4, 21), 2},
                             {"ThreeBumps", joined(two_bumps(50, 5, 22), normals(50, 11, 1.5, 24)),
                              3},
                             {"NormalSample", sorted(normals(120, 0, 1, 25)), 3},
                             {"RoundedValues", sorted([] {
                                  // Rounds to quarters, so 0.3 becomes 0.25; the draws are
                                  // unsorted until the enclosing call sorts them.
                                  std::vector<double> v = normals(150, 0, 1, 26);
                                  for (double& x : v)
                                      x = std::round(x * 4) / 4;
                                  return v;
                              }()),
                              2},
                         }),
                         [](const auto& row) { return row.param.name; });

TEST(Modes, ACriticalSpreadSeparatesMoreModesFromAtMostThatMany) {
    // Many values, from bins: just below h_k more than k modes, just above at most k.
    const estimate::SampleSet set(joined(two_bumps(20000, 3, 41), normals(10000, 8, 0.7, 43)));
    const std::vector<double> h = estimate::critical_spreads(set, {}, 3);
    for (int k = 1; k <= 3; ++k) {
        const double hk = h[static_cast<std::size_t>(k - 1)];
        // The margins are relative and unequal: the value returned may lie above the true change
        // of count by about 1e-5 of itself, but below it by only 1e-6.
        EXPECT_GT(estimate::mode_count(set, hk * (1 - 1e-5), {}), k) << k;
        EXPECT_LE(estimate::mode_count(set, hk * (1 + 1e-6), {}), k) << k;
    }
}

// With three distinct values a sum of equal normal curves has at most three modes at any spread.
// For k = 4 and 5 there is no change of count to find, and the answer is the low end of
// spread_range, not 0 or an infinity.
TEST(Modes, FewDistinctValuesNeverHaveMoreModesThanValues) {
    const estimate::SampleSet set(point_masses());
    const std::vector<double> h = estimate::critical_spreads(set, {}, 5);
    EXPECT_TRUE(std::isfinite(h[0]) && h[0] > estimate::spread_range(set).low);
    EXPECT_GT(h[1], estimate::spread_range(set).low);
    EXPECT_EQ(h[3], estimate::spread_range(set).low);
    EXPECT_EQ(h[4], estimate::spread_range(set).low);
    // Nothing can speak against at most 3 modes.
    const estimate::ModeTest t = estimate::mode_test(set, {}, 3, 100, 1);
    EXPECT_EQ(t.p, 1);
}

TEST(Modes, WithABoundTheCriticalSpreadStillSeparatesTheCounts) {
    // The second bump's centre lies eleven of its standard deviations above the bound at 0, so the
    // joined sample stays on the inner side of it.
    const estimate::SampleSet set(joined(crowding_at_zero(), normals(200, 2.2, 0.2, 5)));
    const estimate::Boundary boundary{0.0, {}, estimate::BoundaryMethod::reflect};
    const double h1 = estimate::critical_spread(set, boundary, 1);
    EXPECT_GT(estimate::mode_count(set, h1 * (1 - 1e-5), boundary), 1);
    EXPECT_LE(estimate::mode_count(set, h1 * (1 + 1e-6), boundary), 1);
}

// The two limits leave a gap on purpose of the check: a p of 0.1 fails the case whichever way
// small is set.
struct PValueCase {
    std::string name;
    std::vector<double> values;
    int at_most;
    bool small;  // p below 0.05, else above 0.2
};

void PrintTo(const PValueCase& c, std::ostream* out) { *out << c.name; }

class ModeTestPValue : public testing::TestWithParam<PValueCase> {};

TEST_P(ModeTestPValue, IsSmallOnlyWhereThereAreMoreModes) {
    const PValueCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    // The start is fixed, so p is the same on each run and the limits below cannot be missed by
    // chance now and then.
    const estimate::ModeTest t = estimate::mode_test(set, {}, c.at_most, 400, 2027);
    EXPECT_EQ(t.resamples, 400);
    // Exact equality: the test must report the very spread that critical_spread gives for the same
    // sample and count.
    EXPECT_EQ(t.critical_spread, estimate::critical_spread(set, {}, c.at_most));
    if (c.small)
        EXPECT_LT(t.p, 0.05);
    else
        EXPECT_GT(t.p, 0.2);
}

// The first two rows share one sample and differ only in the question: two bumps speak against at
// most one mode, but not against at most two.
INSTANTIATE_TEST_SUITE_P(Modes, ModeTestPValue,
                         testing::ValuesIn(std::vector<PValueCase>{
                             {"BimodalAtMostOne", two_bumps(100, 5, 51), 1, true},
                             {"BimodalAtMostTwo", two_bumps(100, 5, 51), 2, false},
                             {"NormalAtMostOne", sorted(normals(200, 0, 1, 52)), 1, false},
                             {"ManyBimodalAtMostOne", two_bumps(10000, 3, 53), 1, true},
                             {"ManyNormalAtMostOne", sorted(normals(20000, 0, 1, 54)), 1, false},
                         }),
                         [](const auto& row) { return row.param.name; });

TEST(Modes, BinnedResamplesGiveTheExactResamplesPValue) {
    // Two bumps close enough that p is neither 0 nor 1.
    const estimate::SampleSet set(two_bumps(500, 2.4, 61));
    const int b = 400;
    // The two calls take different starts, 5 and 6, because the formula for the difference below
    // holds only for independent estimates.
    const estimate::ModeTest exact =
        estimate::mode_test(set, {}, 1, b, 5, nullptr, estimate::ResamplePath::exact);
    const estimate::ModeTest binned =
        estimate::mode_test(set, {}, 1, b, 6, nullptr, estimate::ResamplePath::binned);
    const double p = (exact.p + binned.p) / 2;
    // Near 0 or 1 the two paths would agree whatever their quality, so p has to lie between. At p
    // = 0.5 the standard deviation is sqrt(0.5 / 400) = 0.035 and the allowance 0.14.
    ASSERT_GT(p, 0.02);
    ASSERT_LT(p, 0.98);
    // Two independent estimates of one p: their difference has sd sqrt(2 p (1 - p) / B).
    EXPECT_NEAR(exact.p, binned.p, 4 * std::sqrt(2 * p * (1 - p) / b))
        << exact.p << " against " << binned.p;
}

TEST(Modes, TheSameStartGivesTheSameP) {
    const estimate::SampleSet set(two_bumps(3000, 2.2, 71));
    const estimate::ModeTest a = estimate::mode_test(set, {}, 1, 300, 99);
    const estimate::ModeTest b = estimate::mode_test(set, {}, 1, 300, 99);
    EXPECT_EQ(a.p, b.p);
}

// The total exceeds the 200 resamples, so other work is counted as steps too, and done must end
// equal to it. The cancel flag is set before the calls, so each must notice it and throw rather
// than return a result.
TEST(Modes, ProgressCountsEveryStepAndACancelStops) {
    const estimate::SampleSet set(two_bumps(3000, 4, 81));
    numerics::Progress progress;
    estimate::mode_test(set, {}, 1, 200, 3, &progress);
    EXPECT_GT(progress.total.load(), 200);
    EXPECT_EQ(progress.done.load(), progress.total.load());
    numerics::Progress cancelled;
    cancelled.cancelled = true;
    EXPECT_THROW(estimate::mode_test(set, {}, 1, 200, 3, &cancelled), numerics::Cancelled);
    EXPECT_THROW(estimate::critical_spreads(set, {}, 2, &cancelled), numerics::Cancelled);
}

TEST(Modes, RefusesWhatHasNoMeaning) {
    const estimate::SampleSet set(two_bumps(100, 4, 91));
    const estimate::Boundary bounded{0.0, {}, estimate::BoundaryMethod::reflect};
    struct Bad {
        int at_most, resamples;
        estimate::Boundary boundary;
    };
    // The resample counts 99 and 1000001 are refused, while 100 is accepted elsewhere in these
    // tests. The last row is refused for its bound alone: mode_test takes none, although
    // mode_count and critical_spread do.
    for (const Bad& bad : {Bad{0, 1000, {}}, Bad{-3, 1000, {}}, Bad{1, 99, {}}, Bad{1, 1000001, {}},
                           Bad{1, 1000, bounded}})
        EXPECT_THROW(estimate::mode_test(set, bad.boundary, bad.at_most, bad.resamples, 1),
                     numerics::ActionError)
            << bad.at_most << " " << bad.resamples;
    EXPECT_THROW(estimate::critical_spreads(set, {}, 0), numerics::ActionError);
    // Five critical spreads are accepted in an earlier test, so 6 is the first count refused.
    EXPECT_THROW(estimate::critical_spreads(set, {}, 6), numerics::ActionError);
    EXPECT_THROW(estimate::critical_spread(set, {}, 0), numerics::ActionError);
    EXPECT_THROW(estimate::turning_points(set, 0.0, {}, 0, 1), numerics::ActionError);
}

}  // namespace
