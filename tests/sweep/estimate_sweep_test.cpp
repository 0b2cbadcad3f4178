// The estimate of own samples against its definition: the direct sum over
// every value in extended precision with no cut-off (oracle::estimate_at),
// on the hard cases — values rounded to two decimals, a point mass with a
// tail, two clusters with a few values between, a tiny spread on a million
// values, values on a declared bound, values across every double, points
// far beyond the data — at spreads from 1e-6 of the range to 10 times it,
// every boundary method, and each way of taking the sums (as chosen, all
// value by value, all binned).
// The bounds are the ones the estimate states: the density and its
// derivatives within 1e-10 of their largest magnitude over the points, the
// running mean within 1e-8 spreads and the running spread within 1e-8
// squared spreads wherever they are defined, and never below 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "estimate/estimate.h"
#include "oracle/estimate_oracle.h"
#include "support/uniform.h"

namespace {

using estimate::BoundaryMethod;
using estimate::SumsPath;

double normal(test_support::Uniform& u) {
    return std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u());
}

std::vector<double> rounded_to_hundredths(int n) {
    test_support::Uniform u{11};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(std::round(normal(u) * 100) / 100);  // the double nearest each 0.01 multiple
    return v;
}

// 80 % of the values exactly 0, the rest a long exponential tail.
std::vector<double> point_mass_with_tail(int n) {
    test_support::Uniform u{12};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i % 5 ? 0.0 : -std::log(u()));
    return v;
}

// Two narrow clusters and five values in the wide gap between them.
std::vector<double> two_clusters(int n) {
    test_support::Uniform u{13};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back((i % 2 ? 0.3 : 0.8) + 0.01 * normal(u));
    for (int i = 0; i < 5; ++i)
        v.push_back(0.45 + 0.05 * i);
    return v;
}

std::vector<double> normals(int n) {
    test_support::Uniform u{14};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(normal(u));
    return v;
}

// Uniform on [0, 1] with a tenth of the values on 0 and a twentieth on 1.
std::vector<double> on_the_bounds(int n) {
    test_support::Uniform u{15};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i % 10 == 0 ? 0.0 : i % 20 == 1 ? 1.0 : u());
    return v;
}

// Uniform over every double, the largest of both signs among them: the
// bins then start just beyond the doubles, and values span more than they do.
std::vector<double> across_the_doubles(int n) {
    test_support::Uniform u{16};
    const double largest = std::numeric_limits<double>::max();
    std::vector<double> v = {-largest, largest};
    for (int i = 2; i < n; ++i)
        v.push_back(largest * (2 * u() - 1));
    return v;
}

struct Bounds {
    const char* name;
    std::optional<double> lower, upper;
    BoundaryMethod method;
};
constexpr Bounds none{"NoBound", {}, {}, BoundaryMethod::reflect};

// Where the points lie: the default range, or beyond the largest value.
enum class Where { range, far_beyond };

struct SweepRun {
    std::string name;
    std::shared_ptr<const std::vector<double>> values;  // sorted
    double spread_of_range;
    Bounds bounds;
    SumsPath path;
    int points;
    Where where = Where::range;
};

std::vector<SweepRun> runs() {
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<double> spreads;  // fractions of the range
        std::vector<Bounds> bounds;
        int points;
        Where where = Where::range;
    };
    std::vector<Case> cases;
    cases.push_back({"RoundedToHundredths",
                     rounded_to_hundredths(30'000),
                     {1e-6, 1e-4, 6e-4, 1e-2, 0.1, 1, 10},
                     {none},
                     201});
    cases.push_back({"PointMassWithTail",
                     point_mass_with_tail(40'000),
                     {1e-6, 1e-4, 1e-2, 0.1, 1, 10},
                     {none,
                      {"ReflectedAt0", 0.0, {}, BoundaryMethod::reflect},
                      {"RenormalizedAt0", 0.0, {}, BoundaryMethod::renormalize},
                      {"LinearAt0", 0.0, {}, BoundaryMethod::linear}},
                     201});
    cases.push_back(
        {"TwoClustersAFewBetween", two_clusters(20'000), {1e-5, 1e-3, 1e-2, 0.1}, {none}, 301});
    cases.push_back({"MillionValues", normals(1'000'000), {1e-5}, {none}, 201});
    cases.push_back({"OnTheBounds",
                     on_the_bounds(20'000),
                     {1e-4, 1e-2, 0.2},
                     {{"ReflectedAt0And1", 0.0, 1.0, BoundaryMethod::reflect},
                      {"RenormalizedTo0And1", 0.0, 1.0, BoundaryMethod::renormalize},
                      {"LinearAt0And1", 0.0, 1.0, BoundaryMethod::linear},
                      {"ReflectedAt1", {}, 1.0, BoundaryMethod::reflect},
                      {"LinearAt1", {}, 1.0, BoundaryMethod::linear}},
                     201});
    // Spreads wider than the support: the reflections repeat many times.
    cases.push_back({"OnTheBoundsWide",
                     on_the_bounds(1'000),
                     {1, 10},
                     {{"ReflectedAt0And1", 0.0, 1.0, BoundaryMethod::reflect},
                      {"RenormalizedTo0And1", 0.0, 1.0, BoundaryMethod::renormalize},
                      {"LinearAt0And1", 0.0, 1.0, BoundaryMethod::linear}},
                     41});
    cases.push_back({"AcrossTheDoubles",
                     across_the_doubles(5'000),
                     {3e-4, 0.1},
                     {none,
                      {"ReflectedAtTheLargest", -std::numeric_limits<double>::max(),
                       std::numeric_limits<double>::max(), BoundaryMethod::reflect}},
                     201});
    // Points from 20 to 45 spreads beyond the largest value, where every
    // term is tiny and the curves still have their shape.
    cases.push_back(
        {"FarBeyondTheData", two_clusters(20'000), {1e-3, 0.1}, {none}, 101, Where::far_beyond});

    std::vector<SweepRun> table;
    const std::pair<SumsPath, const char*> paths[] = {
        {SumsPath::chosen, "Chosen"}, {SumsPath::direct, "Direct"}, {SumsPath::binned, "Binned"}};
    for (Case& c : cases) {
        std::sort(c.values.begin(), c.values.end());
        const auto values = std::make_shared<const std::vector<double>>(std::move(c.values));
        for (const double spread : c.spreads)
            for (const Bounds& b : c.bounds)
                for (const auto& [path, path_name] : paths) {
                    std::ostringstream name;
                    name << c.name << "_Spread" << spread << "_" << b.name << "_" << path_name;
                    std::string text = name.str();
                    std::replace(text.begin(), text.end(), '.', 'p');
                    std::replace(text.begin(), text.end(), '-', 'm');
                    table.push_back({text, values, spread, b, path, c.points, c.where});
                }
    }
    return table;
}

oracle::BoundaryMethod oracle_method(BoundaryMethod m) {
    switch (m) {
        case BoundaryMethod::reflect:
            return oracle::BoundaryMethod::reflect;
        case BoundaryMethod::renormalize:
            return oracle::BoundaryMethod::renormalize;
        case BoundaryMethod::linear:
            return oracle::BoundaryMethod::linear;
    }
    return oracle::BoundaryMethod::reflect;
}

class EstimateSweep : public ::testing::TestWithParam<SweepRun> {};

TEST_P(EstimateSweep, CurvesAreTheDirectSumsToTheStatedBounds) {
    const SweepRun& run = GetParam();
    const estimate::SampleSet set(*run.values);
    const double sigma = run.spread_of_range * set.range();
    const estimate::Boundary boundary{run.bounds.lower, run.bounds.upper, run.bounds.method};
    auto [lo, hi] = estimate::default_range(set, sigma, boundary);
    if (run.where == Where::far_beyond) {
        lo = set.largest() + 20 * sigma;
        hi = set.largest() + 45 * sigma;
    }
    const std::vector<double> points = estimate::even_points(lo, hi, run.points);
    const estimate::Curves got = estimate::evaluate(set, sigma, boundary, points, run.path);
    const std::vector<oracle::EstimatePoint> want = oracle::estimate_at(
        {*run.values, sigma, run.bounds.lower, run.bounds.upper, oracle_method(run.bounds.method)},
        points);

    using Member = long double oracle::EstimatePoint::*;
    const std::pair<estimate::CurveType, Member> shapes[] = {
        {estimate::density, &oracle::EstimatePoint::density},
        {estimate::first_derivative, &oracle::EstimatePoint::first_derivative},
        {estimate::second_derivative, &oracle::EstimatePoint::second_derivative}};
    long double largest_density = 0;
    for (const oracle::EstimatePoint& p : want)
        largest_density = std::max(largest_density, p.density);
    for (const auto& [type, member] : shapes) {
        long double largest = 0;
        for (const oracle::EstimatePoint& p : want)
            largest = std::max(largest, std::fabs(p.*member));
        // A derivative flatter than a double resolves (reflected between
        // bounds far narrower than the spread, the density is flat to 1e-22)
        // is held to what rounding leaves: 1e-15 of the density's largest
        // value per spread, or per squared spread.
        const long double per_spread = type == estimate::first_derivative    ? sigma
                                       : type == estimate::second_derivative ? sigma * sigma
                                                                             : 1.0L;
        // Never finer than the doubles' step, which values of a spread
        // near the largest double (derivatives below 1e-600) fall under.
        const long double tolerance =
            std::max({1e-10L * largest,
                      type == estimate::density ? 0.0L : 1e-15L * largest_density / per_spread,
                      static_cast<long double>(std::numeric_limits<double>::denorm_min())});
        for (std::size_t j = 0; j < points.size(); ++j) {
            // Where the linear kernel's density crosses 0 the two may clip
            // on either side; the density itself is then within bounds.
            if (type != estimate::density && got.clipped[j] != want[j].clipped) continue;
            ASSERT_LE(std::fabs(got.values[type][j] - want[j].*member), tolerance)
                << "curve " << type << " at x = " << points[j] << " (point " << j << "): got "
                << got.values[type][j] << ", want " << static_cast<double>(want[j].*member)
                << ", largest " << static_cast<double>(largest);
        }
    }
    for (std::size_t j = 0; j < points.size(); ++j) {
        const double mean = got.values[estimate::running_mean][j];
        const double spread = got.values[estimate::running_spread][j];
        // Defined alike, but where the weight in reach is one value's to
        // within the sums' rounding.
        const bool near_one = std::fabs(want[j].s[0] - 1) < 1e-9L;
        if (!near_one) {
            ASSERT_EQ(std::isnan(mean), std::isnan(want[j].running_mean))
                << "mean defined at x = " << points[j]
                << ", S0 = " << static_cast<double>(want[j].s[0]);
            ASSERT_EQ(std::isnan(spread), std::isnan(want[j].running_spread));
        }
        if (std::isnan(mean) || std::isnan(want[j].running_mean)) continue;
        ASSERT_LE(std::fabs(mean - want[j].running_mean), 1e-8L * sigma)
            << "mean at x = " << points[j] << ": got " << mean << ", want "
            << static_cast<double>(want[j].running_mean) << ", sigma " << sigma;
        ASSERT_GE(spread, 0) << "x = " << points[j];
        // A variance past the largest double (spreads beyond 1e154) is infinite.
        if (want[j].running_spread > std::numeric_limits<double>::max()) {
            ASSERT_EQ(spread, INFINITY) << "x = " << points[j];
            continue;
        }
        ASSERT_LE(std::fabs(spread - want[j].running_spread), 1e-8L * sigma * sigma)
            << "spread at x = " << points[j] << ": got " << spread << ", want "
            << static_cast<double>(want[j].running_spread) << ", sigma " << sigma;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EstimateSweep, ::testing::ValuesIn(runs()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
