// The standard errors, bands and SiZer map of own samples, held to the
// variability written from its definitions (tests/oracle/variability_oracle.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/sample_set.h"
#include "estimate/sizer.h"
#include "estimate/variability.h"
#include "numerics/action_error.h"
#include "oracle/variability_oracle.h"
#include "support/uniform.h"

namespace {

using estimate::Boundary;
using estimate::BoundaryMethod;
using test_support::Uniform;

// The digits run past what a double holds, so the literal rounds to the nearest double. It turns
// the uniform draw into an angle below and gives the normal density in the coverage test.
constexpr double pi = 3.141592653589793238462643383279502884;

// n draws from N(mean, sd), by Box and Muller from a reproducible stream.
std::vector<double> normal_values(int n, double mean, double sd, std::uint64_t stream) {
    Uniform u{stream};
    std::vector<double> v;
    // Each value takes two draws, one for the radius and one for the angle, and the sine partner
    // of the pair is not used. The draws come from one running stream, so a larger n extends the
    // sequence of a smaller one.
    for (int i = 0; i < n; ++i)
        v.push_back(mean + sd * std::sqrt(-2 * std::log(u())) * std::cos(2 * pi * u()));
    return v;
}

// Works on its own copy, so a temporary can be passed and a caller's vector keeps its order. The
// sample sets and oracle cases here are built from ascending values, so this is the last step
// applied to the generated data.
std::vector<double> sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Appends b to the end of a, so the result is not in order even when both inputs are. Callers sort
// afterwards.
std::vector<double> concat(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Moves each value to the nearest multiple of step to make ties: with step 0.5, 10.3 becomes
// round(20.6) * 0.5 = 10.5.
std::vector<double> rounded(std::vector<double> v, double step) {
    for (double& x : v)
        x = std::round(x / step) * step;
    return v;
}

// Folding a normal sample at zero puts its densest part right against a lower bound of 0, where a
// boundary method has the most to correct. Folding also breaks the order, so the sort has to come
// after it.
std::vector<double> absolute(std::vector<double> v) {
    for (double& x : v)
        x = std::fabs(x);
    return v;
}

// A long right tail: exp of a normal.
std::vector<double> lognormal(int n, std::uint64_t stream) {
    // Exponentials are positive, so a lower bound at 0 excludes none of these values. The order is
    // that of the draws.
    std::vector<double> v = normal_values(n, 0, 1, stream);
    for (double& x : v)
        x = std::exp(x);
    return v;
}

// The library and the oracle declare separate enums, so the methods are matched by name and do not
// depend on the order of the enumerators. Anything other than reflect or renormalize becomes
// linear, so a new method needs its own branch here.
oracle::BoundaryMethod oracle_method(BoundaryMethod m) {
    return m == BoundaryMethod::reflect       ? oracle::BoundaryMethod::reflect
           : m == BoundaryMethod::renormalize ? oracle::BoundaryMethod::renormalize
                                              : oracle::BoundaryMethod::linear;
}

// One row for the parameterized tests below. The points from..to need not match the data: some
// rows reach far past the values or across a bound on purpose.
struct ErrorsCase {
    std::string name;
    std::vector<double> values;  // sorted
    double spread;
    Boundary boundary;
    double from, to;  // the points, 61 of them
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ErrorsCase& c, std::ostream* os) { *os << c.name; }

// Carries no state of its own. It lets the two TEST_P bodies below run over the same list of
// cases.
class StandardErrorsTest : public testing::TestWithParam<ErrorsCase> {};

// Every curve's standard error and the effective sample size at 61 points,
// against the kernels summed one by one: within 1e-7 of the largest standard
// error of that curve over the points (the oracle's differences are good to
// about 1e-10 of it), NaN exactly where fewer than 5 are in reach.
TEST_P(StandardErrorsTest, MatchTheKernelsSampleVariance) {
    const ErrorsCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    const std::vector<double> points = estimate::even_points(c.from, c.to, 61);
    std::array<bool, estimate::curve_types> asked{};
    // The flags for the running mean and spread stay false, as only the density and its two
    // derivatives have errors to compare with the oracle.
    asked[estimate::density] = asked[estimate::first_derivative] =
        asked[estimate::second_derivative] = true;
    const estimate::MeansAndErrors got =
        estimate::means_and_errors(set, c.spread, c.boundary, points, asked);
    oracle::EstimateCase oc{c.values, c.spread, c.boundary.lower, c.boundary.upper,
                            oracle_method(c.boundary.method)};
    const std::vector<oracle::VariabilityPoint> want = oracle::variability_at(oc, points);
    // The oracle numbers its results 0, 1, 2 by order of derivative, while the library indexes by
    // curve type. This table translates r into the library's index, and its order must stay that
    // of the oracle.
    const estimate::CurveType types[] = {estimate::density, estimate::first_derivative,
                                         estimate::second_derivative};
    int banded = 0;
    for (int r = 0; r < 3; ++r) {
        long double largest = 0, largest_mean = 0;
        for (const auto& p : want) {
            // The two scales cover different points. Standard errors are compared only where
            // enough values are in reach, so only those points may set their scale, while the
            // means are compared at every point and take the largest over them all.
            if (p.ess >= estimate::fewest_in_reach) largest = std::max(largest, p.se[r]);
            largest_mean = std::max(largest_mean, std::fabs(p.mean[r]));
        }
        // A zero here would mean that no point had enough values in reach or that the errors
        // vanished, and the tolerance below would shrink to zero with it.
        ASSERT_GT(largest, 0) << "curve " << r;
        for (std::size_t j = 0; j < points.size(); ++j) {
            const double se = got.errors.se[types[r]][j];
            const double ess = got.errors.ess[j];
            SCOPED_TRACE("curve " + std::to_string(r) + " at x = " + std::to_string(points[j]));
            // The 1 + ess makes the tolerance absolute near zero and relative for large sizes:
            // 1e-9 at an ess of 0, about 1e-6 at 1000.
            EXPECT_NEAR(ess, static_cast<double>(want[j].ess), 1e-9 * (1 + want[j].ess));
            EXPECT_NEAR(got.values[types[r]][j], static_cast<double>(want[j].mean[r]),
                        1e-8 * static_cast<double>(largest_mean));
            // The oracle's own ess decides which rule applies, so a wrong ess in the library
            // cannot excuse a wrong error. The ess and the mean have already been checked by now,
            // so a sparse point skips only the comparison of the error's size.
            if (want[j].ess < estimate::fewest_in_reach) {
                EXPECT_TRUE(std::isnan(se)) << se;
                continue;
            }
            ++banded;
            EXPECT_NEAR(se, static_cast<double>(want[j].se[r]), 1e-7 * static_cast<double>(largest))
                << "oracle " << static_cast<double>(want[j].se[r]);
        }
    }
    // Without this, a case whose points were all sparse would pass with no standard error
    // compared.
    EXPECT_GT(banded, 0);
}

// Passing {} for a side leaves it unbounded, so at({}, 2.0, R) bounds the values from above only.
Boundary at(std::optional<double> lower, std::optional<double> upper, BoundaryMethod m) {
    Boundary b;
    b.lower = lower;
    b.upper = upper;
    b.method = m;
    return b;
}

std::vector<ErrorsCase> errors_cases() {
    const std::vector<double> normal = sorted(normal_values(3000, 0, 1, 11));
    const std::vector<double> small = sorted(normal_values(400, 0, 1, 12));
    const std::vector<double> halfnormal = sorted(absolute(normal_values(2600, 0, 1, 13)));
    const std::vector<double> unit = test_support::sorted_uniform(2500, 0, 1, 14);
    // Two clusters far apart: the gap between has nothing in reach.
    const std::vector<double> gap =
        sorted(concat(normal_values(1500, 0, 0.2, 15), normal_values(1500, 20, 0.2, 16)));
    // Point masses: three values repeated, and a sprinkle.
    std::vector<double> masses(900, 1.0);
    // With the 900 above and the 300 scattered below, 1200 of the 2400 values lie off the largest
    // mass. The masses are 1.5 apart, wide against the case's spread of 0.2, so the curves show
    // separate peaks.
    masses.insert(masses.end(), 700, 2.5);
    masses.insert(masses.end(), 500, 4.0);
    masses = sorted(concat(masses, normal_values(300, 2.5, 1, 17)));
    // The ties are 0.5 apart and the case's spread is 0.4, so the steps of the rounding still show
    // in the curves.
    const std::vector<double> ties = sorted(rounded(normal_values(3000, 10, 2, 18), 0.5));
    const auto none = Boundary{};
    const auto R = BoundaryMethod::reflect, N = BoundaryMethod::renormalize,
               L = BoundaryMethod::linear;
    // The spreads are chosen against the data. At 40 the whole normal sample is in reach of a
    // point among the data, at 2e-3 very few values are, and at 0.6 on [0, 1] the reflections from
    // both bounds overlap. The last row starts at -1 with a bound at 0, so about a quarter of its
    // points lie where the curve must be zero.
    return {
        {"normal_binned", normal, 0.3, none, -4, 4},
        {"normal_small_value_by_value", small, 0.3, none, -4, 4},
        {"tiny_spread", normal, 2e-3, none, -0.3, 0.3},
        {"huge_spread", normal, 40, none, -100, 100},
        {"sparse_gap", gap, 0.3, none, -2, 22},
        {"point_masses", masses, 0.2, none, 0, 5},
        {"rounded_values", ties, 0.4, none, 2, 18},
        {"reflect_lower_values_on_bound", halfnormal, 0.25, at(0.0, {}, R), 0, 4},
        {"reflect_upper", sorted(normal_values(2600, -1, 0.5, 19)), 0.2, at({}, 2.0, R), -3, 2},
        {"reflect_both_wide_spread", unit, 0.6, at(0.0, 1.0, R), 0, 1},
        {"reflect_both_narrow_spread", unit, 0.02, at(0.0, 1.0, R), 0, 1},
        {"renormalize_lower", halfnormal, 0.25, at(0.0, {}, N), 0, 4},
        {"renormalize_both", unit, 0.15, at(0.0, 1.0, N), 0, 1},
        {"linear_lower", halfnormal, 0.25, at(0.0, {}, L), 0, 4},
        {"linear_both", unit, 0.1, at(0.0, 1.0, L), 0, 1},
        {"beyond_the_bound", halfnormal, 0.3, at(0.0, {}, R), -1, 3},
    };
}

// Equal, NaN where the other is NaN.
void expect_same(const std::vector<double>& got, const std::vector<double>& want,
                 const std::string& what) {
    // The loop indexes both vectors by got's size, so a mismatch has to stop here. ASSERT leaves
    // only this function, and the calling test goes on to its next comparison.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t j = 0; j < got.size(); ++j) {
        // NaN compares unequal to itself, so a matching pair has to be let through by hand. A NaN
        // on one side only falls through and fails the equality.
        if (std::isnan(got[j]) && std::isnan(want[j])) continue;
        EXPECT_EQ(got[j], want[j]) << what << " at point " << j;
    }
}

// The curves and errors taken from one pass of the sums are those evaluate
// and standard_errors give apart, to the bit, for each choice of curves
// (the errors of a curve not asked for left empty).
TEST_P(StandardErrorsTest, OnePassGivesTheCurvesAndErrorsOfTwo) {
    const ErrorsCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    const std::vector<double> points = estimate::even_points(c.from, c.to, 61);
    // Evaluated once, outside the loop, because the choice of errors must not change a bit of the
    // curves: all four choices are held to this one result.
    const estimate::Curves curves = estimate::evaluate(set, c.spread, c.boundary, points);
    using Asked = std::array<bool, estimate::curve_types>;
    const auto d = estimate::density, d1 = estimate::first_derivative,
               d2 = estimate::second_derivative;
    // The braces set every flag to false, so the running moments are not asked for in any of the
    // four choices.
    Asked none{}, density{}, ends{}, all{};
    density[d] = true;
    // Leaves a gap at the first derivative, which would show up errors stored by their position
    // among those asked for instead of by curve type.
    ends[d] = ends[d2] = true;
    all[d] = all[d1] = all[d2] = true;
    for (const Asked& asked : {none, density, ends, all}) {
        const estimate::CurvesAndErrors got =
            estimate::curves_and_errors(set, c.spread, c.boundary, points, asked);
        const estimate::StandardErrors want =
            estimate::standard_errors(set, c.spread, c.boundary, points, asked);
        // A bool prints as 0 or 1, so a failure for the choice named ends reads "asking 101".
        const std::string chosen =
            std::to_string(asked[d]) + std::to_string(asked[d1]) + std::to_string(asked[d2]);
        EXPECT_EQ(got.curves.x, curves.x);
        EXPECT_EQ(got.curves.clipped, curves.clipped);
        // Runs over the running mean and spread as well: their values are compared even though no
        // errors are asked for them.
        for (int type = 0; type < estimate::curve_types; ++type) {
            const auto t = static_cast<std::size_t>(type);
            expect_same(got.curves.values[t], curves.values[t],
                        "curve " + std::to_string(type) + " asking " + chosen);
            expect_same(got.errors.se[t], want.se[t],
                        "error " + std::to_string(type) + " asking " + chosen);
        }
        // Compared for the choice none too, so the effective sample size must agree even when no
        // curve's error is asked for.
        expect_same(got.errors.ess, want.ess, "ess asking " + chosen);
    }
}

// The case name becomes part of the test name, so GoogleTest requires it to be unique and to hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StandardErrorsTest, testing::ValuesIn(errors_cases()),
                         [](const auto& row) { return row.param.name; });

// Below the bound the estimate is zero whatever the sample, so its error is a true 0 and not the
// NaN of a point with too few values.
TEST(StandardErrors, BeyondABoundTheyAreZero) {
    const estimate::SampleSet set(sorted(absolute(normal_values(500, 0, 1, 3))));
    const std::vector<double> points = {-0.5, -0.01};
    std::array<bool, estimate::curve_types> asked{};
    asked[estimate::density] = asked[estimate::second_derivative] = true;
    for (const auto m :
         {BoundaryMethod::reflect, BoundaryMethod::renormalize, BoundaryMethod::linear}) {
        const auto e = estimate::standard_errors(set, 0.3, at(0.0, {}, m), points, asked);
        for (std::size_t j = 0; j < points.size(); ++j) {
            // Both points are within two spreads of the densest values. Checking that plenty are
            // in reach shows that the zeros below come from the bound and not from sparseness.
            EXPECT_GT(e.ess[j], estimate::fewest_in_reach);
            EXPECT_EQ(e.se[estimate::density][j], 0);
            EXPECT_EQ(e.se[estimate::second_derivative][j], 0);
        }
        // A curve that was not asked for gives an empty vector, which a caller can tell apart from
        // a row of zero errors.
        EXPECT_TRUE(e.se[estimate::first_derivative].empty());
    }
}

struct QuantileCase {
    double p, z;
};

// Known quantiles to 16 digits, and the bisection on erfc everywhere else.
TEST(NormalQuantile, MatchesKnownValuesAndTheInverseOfErfc) {
    // The last entry is the normal distribution function at 1, so its quantile is 1. The entries
    // 0.025 and 0.975 must give the same number with opposite signs.
    const QuantileCase known[] = {{0.5, 0},
                                  {0.975, 1.959963984540054},
                                  {0.995, 2.5758293035489004},
                                  {0.9, 1.2815515655446004},
                                  {0.025, -1.959963984540054},
                                  {0.84134474606854293, 1.0}};
    for (const auto& k : known)
        EXPECT_NEAR(estimate::normal_quantile(k.p), k.z, 2e-15 * std::max(1.0, std::fabs(k.z)))
            << k.p;
    for (const double p : {1e-300, 1e-100, 1e-20, 1e-10, 1e-5, 0.02, 0.0243, 0.0245, 0.3, 0.49,
                           0.51, 0.7, 0.97, 0.99, 1 - 1e-9, 1 - 1e-15}) {
        // The bisection gets the same double as the library, so the rounding of a literal such as
        // 1 - 1e-15 affects both sides alike.
        const long double want = oracle::normal_quantile_by_bisection(p);
        EXPECT_NEAR(estimate::normal_quantile(p), static_cast<double>(want),
                    2e-15 * std::fabs(static_cast<double>(want)) + 1e-300)
            << p;
    }
    // The ends have no finite quantile, and the function answers NaN there and not an infinity.
    // Callers that can reach 0 or 1 must handle them themselves.
    EXPECT_TRUE(std::isnan(estimate::normal_quantile(0)));
    EXPECT_TRUE(std::isnan(estimate::normal_quantile(1)));
}

TEST(Bands, LevelsOutsideTheOpenUnitIntervalAreRefusedNamingIt) {
    // A two-sided level leaves half of the remainder in each tail: 0.95 asks for the quantile at
    // 0.975, which is 1.96.
    EXPECT_NEAR(estimate::pointwise_multiplier(0.95), 1.959963984540054, 1e-14);
    EXPECT_NEAR(estimate::pointwise_multiplier(0.99), 2.5758293035489004, 1e-14);
    // NaN is in the list because comparisons with it are false: a test written as level <= 0 ||
    // level >= 1 would let it through.
    for (const double level : {0.0, 1.0, -0.5, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
        try {
            estimate::pointwise_multiplier(level);
            // Reached only when nothing was thrown. ADD_FAILURE records the level and lets the
            // loop try the others.
            ADD_FAILURE() << level;
        } catch (const numerics::ActionError& e) {
            EXPECT_NE(std::string(e.what()).find("(0, 1)"), std::string::npos) << e.what();
        }
    }
}

// The pointwise band f +- z se covers the smoothed density (the true one
// convolved with the kernel: N(0, 1 + s^2) for a standard normal sample) at
// each point at the nominal rate: over 400 samples of 500 values the rate's
// own scatter is 1.1 %, so it lies within 4 of them of 95 %; likewise for
// the slope, whose smoothed value is -x / (1 + s^2) times that density.
TEST(Bands, ThePointwiseBandCoversTheSmoothedDensityAtItsLevel) {
    // Smoothing adds the kernel's variance to the sample's, so v is 1.16 here. The band is centred
    // on this smoothed curve, not on the density the values were drawn from, which differs by the
    // smoothing bias.
    const double s = 0.4, v = 1 + s * s;
    const std::vector<double> points = {-2, -1, 0, 0.5, 1.5};
    const double z = estimate::pointwise_multiplier(0.95);
    std::array<bool, estimate::curve_types> asked{};
    asked[estimate::density] = asked[estimate::first_derivative] = true;
    const int samples = 400;
    std::vector<int> covered(points.size()), slope_covered(points.size());
    for (int k = 0; k < samples; ++k) {
        // Each sample has its own stream, 1000 to 1399. A shared one would repeat the same sample,
        // and the rate could then come out only as 0 or 1.
        const estimate::SampleSet set(sorted(normal_values(500, 0, 1, 1000 + k)));
        const auto e = estimate::means_and_errors(set, s, {}, points, asked);
        for (std::size_t j = 0; j < points.size(); ++j) {
            const double x = points[j];
            const double smooth = std::exp(-x * x / (2 * v)) / std::sqrt(2 * pi * v);
            const double slope = -x / v * smooth;
            // The comparison adds 0 or 1. A NaN error compares false, so a point without a band
            // counts as not covered.
            covered[j] += std::fabs(e.values[estimate::density][j] - smooth) <=
                          z * e.errors.se[estimate::density][j];
            slope_covered[j] += std::fabs(e.values[estimate::first_derivative][j] - slope) <=
                                z * e.errors.se[estimate::first_derivative][j];
        }
    }
    // The binomial scatter is sqrt(0.0475 / 400) = 0.0109, so four of them allow 363 to 397
    // covered samples out of 400. Changing the number of samples moves these limits by itself.
    const double scatter = std::sqrt(0.95 * 0.05 / samples);
    for (std::size_t j = 0; j < points.size(); ++j) {
        EXPECT_NEAR(covered[j] / double(samples), 0.95, 4 * scatter) << "x = " << points[j];
        EXPECT_NEAR(slope_covered[j] / double(samples), 0.95, 4 * scatter) << "x = " << points[j];
    }
}

// The simultaneous band is wider than the pointwise one at its level, the
// same for the same random start, another for another.
TEST(Bands, TheSimultaneousMultiplierExceedsThePointwiseAndIsReproducible) {
    const estimate::SampleSet set(sorted(normal_values(3000, 0, 1, 21)));
    const std::vector<double> points = estimate::even_points(-3, 3, 101);
    const double z = estimate::pointwise_multiplier(0.9);
    // The last three arguments are the level, the number of resamples and the random start. Only
    // the start differs in the final check below.
    const double q = estimate::simultaneous_multiplier(set, 0.3, {}, points, 0.9, 500, 7);
    EXPECT_GT(q, z);
    // 101 points a tenth of a spread apart hold about 20 / 0.3 / 2.5 ~ 25
    // independent ones: q is below the Bonferroni bound of 101 points.
    EXPECT_LT(q, -estimate::normal_quantile(0.1 / 101 / 2));
    // Compared exactly, not within a tolerance: the same start must repeat the same double.
    EXPECT_EQ(estimate::simultaneous_multiplier(set, 0.3, {}, points, 0.9, 500, 7), q);
    EXPECT_NE(estimate::simultaneous_multiplier(set, 0.3, {}, points, 0.9, 500, 8), q);
}

// Grouping the values at a spread's eighth leaves q where exact resampling
// puts it: 10 000 values, 4000 resamples each, whose own scatter in q is
// about 1 % (exact draws from other random starts differ by up to 2 %),
// without a bound and with one at 0, where the values are densest.
TEST(Bands, GroupedResamplesGiveTheExactResamplesMultiplier) {
    const estimate::SampleSet set(
        sorted(concat(absolute(normal_values(6000, 0, 1, 31)), normal_values(4000, 3, 0.5, 32))));
    const std::vector<double> points = estimate::even_points(0, 5, 121);
    for (const auto& b :
         {Boundary{}, at(0.0, {}, BoundaryMethod::reflect), at(0.0, {}, BoundaryMethod::linear)}) {
        // The final argument chooses the method: true resamples the values exactly, false groups
        // them. The rest of the two calls is identical, and the null pointer means that no
        // progress is followed.
        const double exact =
            estimate::simultaneous_multiplier(set, 0.2, b, points, 0.95, 4000, 3, nullptr, true);
        const double grouped =
            estimate::simultaneous_multiplier(set, 0.2, b, points, 0.95, 4000, 3, nullptr, false);
        // The 4 % leaves room for the random scatter of both multipliers as well as for the effect
        // of grouping, so it cannot be cut to the size of the grouping error alone.
        EXPECT_NEAR(grouped, exact, 0.04 * exact);
    }
}

TEST(Bands, ResamplesOutsideTheirRangeAreRefusedNamingIt) {
    const estimate::SampleSet set(sorted(normal_values(200, 0, 1, 2)));
    const std::vector<double> points = {0};
    // 99 and 1000001 are one step beyond either end of the accepted range, which pins both limits.
    for (const int b : {99, 0, -1, 1000001}) {
        try {
            estimate::simultaneous_multiplier(set, 0.3, {}, points, 0.95, b, 1);
            ADD_FAILURE() << b;
        } catch (const numerics::ActionError& e) {
            EXPECT_NE(std::string(e.what()).find("100 to 1000000"), std::string::npos) << e.what();
        }
    }
    // The number of resamples is valid here, so the refusal has to come from the level.
    EXPECT_THROW(estimate::simultaneous_multiplier(set, 0.3, {}, points, 1.0, 1000, 1),
                 numerics::ActionError);
}

TEST(Bands, TheBootstrapCountsItsResamplesAndStopsWhenCancelled) {
    const estimate::SampleSet set(sorted(normal_values(1000, 0, 1, 4)));
    const std::vector<double> points = estimate::even_points(-2, 2, 21);
    numerics::Progress progress;
    estimate::simultaneous_multiplier(set, 0.3, {}, points, 0.95, 300, 1, &progress);
    // The total must be the number of resamples asked for and the count must end on it, or a
    // progress display would stop short or run past its end.
    EXPECT_EQ(progress.total.load(), 300);
    EXPECT_EQ(progress.done.load(), 300);
    numerics::Progress stop;
    // Set before the call, so the outcome does not depend on timing. Cancelling must throw and not
    // return a multiplier from the resamples done so far.
    stop.cancelled = true;
    EXPECT_THROW(estimate::simultaneous_multiplier(set, 0.3, {}, points, 0.95, 300, 1, &stop),
                 numerics::Cancelled);
}

TEST(Bands, WithNoPointInReachThereIsNoSimultaneousBand) {
    const estimate::SampleSet set(sorted(normal_values(200, 0, 1, 5)));
    // The values lie within a few units of zero, so both points are more than a hundred spreads
    // away. With no usable point there is no maximum to take a quantile of, and the answer is NaN,
    // not an exception.
    const std::vector<double> far = {50, 60};
    EXPECT_TRUE(std::isnan(estimate::simultaneous_multiplier(set, 0.3, {}, far, 0.95, 100, 1)));
}

// The interval from..to sets both the 41 points of a row and, through their spacing, the narrowest
// spread of the ladder.
struct SizerCase {
    std::string name;
    std::vector<double> values;
    double from, to;
    Boundary boundary;
};

void PrintTo(const SizerCase& c, std::ostream* os) { *os << c.name; }

class SizerClassesTest : public testing::TestWithParam<SizerCase> {};

// Every cell's class, slope and curvature, at five spreads from the map's
// ladder, as the kernels summed one by one give it; a cell within 1e-6 of
// changing class is left out (the sums' rounding may tip it either way).
TEST_P(SizerClassesTest, MatchTheDirectClasses) {
    const SizerCase& c = GetParam();
    const estimate::SampleSet set(c.values);
    const std::vector<double> points = estimate::even_points(c.from, c.to, 41);
    // The first argument is the step between the 41 points, and the ladder starts at twice that.
    // For bimodal_mixture the step is 10 / 40 = 0.25, so the spreads run from 0.5 up to the range
    // of the values.
    const std::vector<double> ladder =
        estimate::sizer_spreads((c.to - c.from) / 40, set.range(), 5);
    int compared = 0, significant = 0;
    for (const auto of : {estimate::SizerOf::slope, estimate::SizerOf::curvature}) {
        const estimate::SizerMap map =
            estimate::sizer_map(set, c.boundary, points, ladder, of, 0.95);
        ASSERT_EQ(map.rows.size(), ladder.size());
        for (std::size_t r = 0; r < ladder.size(); ++r) {
            oracle::EstimateCase oc{c.values, ladder[r], c.boundary.lower, c.boundary.upper,
                                    oracle_method(c.boundary.method)};
            std::vector<long double> margin;
            // The order of derivative, 1 or 2, selects the same curve as the map's. The margin is
            // filled in alongside the classes and tells how near each cell is to changing class.
            const std::vector<int> want = oracle::sizer_classes(
                oc, points, of == estimate::SizerOf::slope ? 1 : 2, 0.95L, &margin);
            for (std::size_t j = 0; j < points.size(); ++j) {
                if (std::fabs(margin[j]) < 1e-6) continue;
                const auto t = map.rows[r].trend[j];
                // Translates the trend into the oracle's codes: 1 up, -1 down, 0 flat and 2 for
                // sparse. Anything not named here also becomes 2.
                const int got = t == estimate::Trend::up     ? 1
                                : t == estimate::Trend::down ? -1
                                : t == estimate::Trend::flat ? 0
                                                             : 2;
                EXPECT_EQ(got, want[j]) << "spread " << ladder[r] << " x " << points[j];
                ++compared;
                significant += want[j] == 1 || want[j] == -1;
            }
        }
    }
    // Two curves at five spreads and 41 points make 410 cells, so at most 109 may be left out as
    // too close to call.
    EXPECT_GT(compared, 300);
    // Counted from the oracle's classes, so a map that marked nothing could not lower the count
    // and escape notice.
    EXPECT_GT(significant, 20);  // the case has cells the map must mark
}

// The long tails are drawn only up to 12, but larger values stay in the sample and still set the
// widest spread. The two use different streams, so they test the boundary methods on separate
// samples.
std::vector<SizerCase> sizer_cases() {
    return {
        {"bimodal_mixture",
         sorted(concat(normal_values(1800, -2, 0.7, 41), normal_values(1200, 2, 0.7, 42))),
         -5,
         5,
         {}},
        {"normal_sample", sorted(normal_values(2500, 0, 1, 43)), -4, 4, {}},
        {"rounded_values", sorted(rounded(normal_values(3000, 0, 1, 44), 0.25)), -4, 4, {}},
        {"long_tail", sorted(lognormal(2500, 45)), 0, 12, at(0.0, {}, BoundaryMethod::reflect)},
        {"long_tail_linear", sorted(lognormal(2500, 46)), 0, 12,
         at(0.0, {}, BoundaryMethod::linear)},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, SizerClassesTest, testing::ValuesIn(sizer_cases()),
                         [](const auto& row) { return row.param.name; });

// A bimodal sample at a spread between its modes' width and their distance:
// increasing, then decreasing, increasing, decreasing, with sparse far out.
TEST(SizerMap, ABimodalSampleRisesFallsRisesAndFalls) {
    const estimate::SampleSet set(
        sorted(concat(normal_values(2000, -1.5, 0.6, 51), normal_values(2000, 1.5, 0.6, 52))));
    // The modes are at -1.5 and 1.5, so -2 and 1 lie on rising flanks and -1 and 2 on falling
    // ones. The points at -30 and 30 are some fifty spreads from the values and have nothing in
    // reach.
    const std::vector<double> points = {-30, -2, -1, 0.01, 1, 2, 30};
    const double spreads[] = {0.5};
    const auto map = estimate::sizer_map(set, {}, points, spreads, estimate::SizerOf::slope, 0.95);
    using estimate::Trend;
    const std::vector<Trend> want = {Trend::sparse, Trend::up,   Trend::down,  Trend::flat,
                                     Trend::up,     Trend::down, Trend::sparse};
    // 0.01 lies between the bumps, where the density is 0 to within its error.
    EXPECT_EQ(map.rows[0].trend, want);
    // One multiplier serves the whole row, so it has to allow for many independent places being
    // tested at once and exceed the one for a single point.
    EXPECT_GT(map.rows[0].q, estimate::pointwise_multiplier(0.95));
}

TEST(SizerMap, RowsMultiplierIsTheRowWiseRule) {
    // m = n / mean ess; q = Phi^{-1}((1 + level^(1/m)) / 2), as the bisection gives it.
    for (const auto& [level, n, ess] : {std::tuple{0.95, 1000.0, 50.0},
                                        {0.9, 1e7, 3.0},
                                        {0.99, 100.0, 100.0},
                                        {0.95, 1e6, 1e-3}}) {
        // For the first case m is 1000 / 50 = 20 and 0.95^(1/20) = 0.99744, so q is the quantile
        // at 0.99872, about 3.02. In the third case m is 1, which leaves the plain pointwise
        // multiplier.
        const long double m = n / ess;
        const long double want = oracle::normal_quantile_by_bisection(
            (1 + std::pow(static_cast<long double>(level), 1 / m)) / 2);
        EXPECT_NEAR(estimate::sizer_multiplier(level, n, ess), static_cast<double>(want),
                    1e-9 * static_cast<double>(want))
            << level << " " << n << " " << ess;
    }
    // With no effective sample m has no limit and the probability reaches 1. normal_quantile
    // answers NaN there, so the infinity needs its own handling in the multiplier.
    EXPECT_TRUE(std::isinf(estimate::sizer_multiplier(0.95, 100, 0)));
}

TEST(SizerMap, SpreadsRunEvenlyInLogFromTwoGridStepsToTheRange) {
    // Four spreads make three equal steps in log from 0.02 to 10. The whole ratio is 500, so each
    // step multiplies by its cube root, 7.94: 0.02, 0.159, 1.26, 10.
    const std::vector<double> s = estimate::sizer_spreads(0.01, 10, 4);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_DOUBLE_EQ(s[0], 0.02);
    EXPECT_DOUBLE_EQ(s[3], 10);
    EXPECT_NEAR(s[1] / s[0], s[2] / s[1], 1e-12);
    EXPECT_NEAR(s[1] / s[0], std::cbrt(500.0), 1e-12);
    // A single spread is the narrow end of the ladder, and the range plays no part in its value.
    EXPECT_EQ(estimate::sizer_spreads(0.01, 10, 1), std::vector<double>{0.02});
    EXPECT_THROW(estimate::sizer_spreads(0.01, 10, 0), numerics::ActionError);
    // Twice the step is 12, already beyond the range of 10, so there is no ascending ladder to
    // build. The zero step below would have to start at a spread of 0, which has no logarithm.
    EXPECT_THROW(estimate::sizer_spreads(6, 10, 5), numerics::ActionError);
    EXPECT_THROW(estimate::sizer_spreads(0, 10, 5), numerics::ActionError);
}

TEST(SizerMap, TheMapCountsItsRowsAndStopsWhenCancelled) {
    const estimate::SampleSet set(sorted(normal_values(1000, 0, 1, 6)));
    const std::vector<double> points = estimate::even_points(-3, 3, 31);
    const std::vector<double> spreads = estimate::sizer_spreads(0.2, set.range(), 7);
    numerics::Progress progress;
    estimate::sizer_map(set, {}, points, spreads, estimate::SizerOf::slope, 0.95, &progress);
    // Progress on a map is counted in rows, one for each of the 7 spreads, not in points or cells.
    EXPECT_EQ(progress.total.load(), 7);
    EXPECT_EQ(progress.done.load(), 7);
    numerics::Progress stop;
    stop.cancelled = true;
    EXPECT_THROW(
        estimate::sizer_map(set, {}, points, spreads, estimate::SizerOf::slope, 0.95, &stop),
        numerics::Cancelled);
    // An uncancelled call with otherwise valid arguments, so the level of 1.0 alone causes the
    // refusal.
    EXPECT_THROW(estimate::sizer_map(set, {}, points, spreads, estimate::SizerOf::slope, 1.0),
                 numerics::ActionError);
}

TEST(SizerMap, TrendsAreNamedByTheCurve) {
    using estimate::SizerOf, estimate::Trend;
    EXPECT_STREQ(estimate::trend_name(SizerOf::slope, Trend::up), "increasing");
    EXPECT_STREQ(estimate::trend_name(SizerOf::slope, Trend::down), "decreasing");
    // The trend is the sign of the derivative being mapped, so up on the curvature map means a
    // positive second derivative, which is convex and says nothing of whether the curve rises.
    EXPECT_STREQ(estimate::trend_name(SizerOf::curvature, Trend::up), "convex");
    EXPECT_STREQ(estimate::trend_name(SizerOf::curvature, Trend::down), "concave");
    EXPECT_STREQ(estimate::trend_name(SizerOf::curvature, Trend::flat), "flat");
    EXPECT_STREQ(estimate::trend_name(SizerOf::slope, Trend::sparse), "sparse");
}

TEST(SizerMap, TheCsvHoldsACellALineInRoundTripNumbers) {
    // Filled in by hand so that the expected text depends on the writer alone and not on any
    // estimate.
    estimate::SizerMap map;
    map.of = estimate::SizerOf::curvature;
    map.x = {0.1, 1.0 / 3};
    estimate::SizerRow row;
    row.spread = 0.25;
    row.value = {-2.5e-7, 1.0 / 7};
    // An undefined error must become an empty cell, not the word nan, while the value and the ess
    // beside it are still written.
    row.se = {std::numeric_limits<double>::quiet_NaN(), 0.125};
    row.ess = {4.5, 1e6};
    row.trend = {estimate::Trend::sparse, estimate::Trend::up};
    map.rows.push_back(row);
    EXPECT_EQ(estimate::sizer_csv(map),
              "spread,value,curvature,curvature_se,ess,class\r\n"
              "0.25,0.1,-2.5e-07,,4.5,sparse\r\n"
              "0.25,0.3333333333333333,0.14285714285714285,0.125,1e+06,convex\r\n");
    // A map without rows still gives the heading line, and the names of the curve and its error in
    // it follow map.of.
    map.of = estimate::SizerOf::slope;
    map.rows.clear();
    EXPECT_EQ(estimate::sizer_csv(map), "spread,value,slope,slope_se,ess,class\r\n");
}

}  // namespace
