// The estimate of own samples, in its parts: the moments of its bins, the
// steps values are rounded to, the words of its boundary, its grids and
// ranges, its units, and its picture. Its curves are held to the direct
// sums in tests/sweep/estimate_sweep_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "canvas/picture.h"
#include "canvas/plot.h"
#include "estimate/bins.h"
#include "estimate/curve_units.h"
#include "estimate/estimate.h"
#include "estimate/exp_lanes.h"
#include "estimate/own_samples.h"
#include "estimate/picture.h"
#include "estimate/rounding.h"
#include "estimate/sample_set.h"
#include "numerics/action_error.h"
#include "numerics/testing.h"
#include "oracle/estimate_oracle.h"
#include "support/uniform.h"

namespace {

using estimate::BoundaryMethod;

using test_support::sorted_uniform;

// Every row of a set's bins holds the moments its values have about the
// row's centres, as if binned at that width directly: the binomial moves
// from row to row change nothing but rounding. A moment made of a wrong
// binomial weight, a child on the wrong side or a lost odd bin is off by
// far more.
TEST(Bins, EveryRowHoldsTheMomentsOfItsWidth) {
    for (const double shift : {0.0, -3.7, 1e6}) {
        std::vector<double> values = sorted_uniform(50'001, shift, shift + 10, 3);
        // A point mass and a value on each end of the finest row.
        values.insert(values.end(), 500, shift + 2.5);
        std::sort(values.begin(), values.end());
        const estimate::SampleSet set(values);
        ASSERT_GT(set.levels().size(), 10u);
        for (const estimate::BinRow& row : set.levels()) {
            const estimate::BinRow direct = estimate::bin_values(
                values, 0, static_cast<std::int64_t>(values.size()), row.origin, row.exponent);
            ASSERT_LE(direct.bins.size(), row.bins.size()) << "width 2^" << row.exponent;
            for (std::size_t b = 0; b < direct.bins.size(); ++b)
                for (int k = 0; k < estimate::moment_count; ++k) {
                    const double want = direct.bins[b][k], got = row.bins[b][k];
                    ASSERT_NEAR(got, want, 1e-12 * std::max(1.0, direct.bins[b][0]))
                        << "shift " << shift << ", width 2^" << row.exponent << ", bin " << b
                        << ", moment " << k;
                }
        }
    }
}

// Work beside the bins reads the very values the set holds, on a thread of
// its own, and the set it leaves is the one made without it. Its error
// comes after the set is whole; where the bins fail, theirs is the one that
// counts, and the values outlive the work beside.
TEST(Bins, WorkBesideTheBinsReadsTheSetsValues) {
    const std::vector<double> values = sorted_uniform(60'000, -2, 7, 11);
    const estimate::SampleSet plain(values);
    const double* seen = nullptr;
    long double sum = 0;
    std::thread::id beside_thread;
    const estimate::SampleSet set(values, [&](std::span<const double> v) {
        seen = v.data();
        for (const double x : v)
            sum += x;
        beside_thread = std::this_thread::get_id();
    });
    EXPECT_EQ(seen, set.values().data());
    long double want = 0;
    for (const double x : values)
        want += x;
    EXPECT_EQ(sum, want);
    EXPECT_NE(beside_thread, std::this_thread::get_id());
    ASSERT_EQ(set.levels().size(), plain.levels().size());
    for (std::size_t r = 0; r < set.levels().size(); ++r)
        EXPECT_EQ(set.levels()[r].bins, plain.levels()[r].bins) << "row " << r;

    const auto throws_beside = [](std::span<const double> v) {
        throw std::runtime_error("beside " + std::to_string(v.size()));
    };
    try {
        const estimate::SampleSet failed(values, throws_beside);
        ADD_FAILURE() << "the error beside was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "beside 60000");
    }
    numerics::set_memory_budget(1 << 14);  // the values' bins need more
    bool read_whole = false;
    const auto slow_beside = [&](std::span<const double> v) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        read_whole = std::accumulate(v.begin(), v.end(), 0.0L) == want;
        throw std::runtime_error("beside");
    };
    EXPECT_THROW(estimate::SampleSet(values, slow_beside), std::bad_alloc);
    numerics::set_memory_budget(0);
    EXPECT_TRUE(read_whole);
}

// The row a spread takes: the coarsest at most spread / bins_per_spread
// wide, none below the finest; its centres are exact doubles, so a value's
// offset is too.
TEST(Bins, ASpreadTakesTheCoarsestRowNarrowEnough) {
    const estimate::SampleSet set(sorted_uniform(100'000, 1e9, 1e9 + 1e6, 5));
    const double finest = set.levels().front().width(), per = estimate::bins_per_spread;
    EXPECT_EQ(set.level_for(per * finest * 0.99), nullptr);
    for (const double spread : {per * finest, per * finest * 1.99, 100 * finest, 1e6, 1e9}) {
        const estimate::BinRow* row = set.level_for(spread);
        ASSERT_NE(row, nullptr) << spread;
        EXPECT_LE(row->width(), spread / per) << spread;
        if (row != &set.levels().back()) {
            EXPECT_GT(2 * row->width(), spread / per) << spread;
        }
        const double c = row->centre(3);
        EXPECT_EQ(c - row->origin, 3.5 * row->width()) << "an exact centre";
    }
}

// The largest of 5, 2.5, 2 and 1 times a power of ten that the values are
// multiples of, read from their decimal text; none where they are not, or
// where the step is finer than 2e-6 of the range.
TEST(Rounding, TheCommonStepOfTheValues) {
    const struct {
        const char* name;
        std::vector<double> values;
        double step;
    } cases[] = {
        {"whole years", {1871, 1872, 1900, 1970}, 1},
        {"even numbers only", {2, 4, 10, 16}, 2},
        {"tens", {1120, 1160, 960, 1210}, 10},
        {"tenths", {0.1, 0.3, 1.7, 12.4, -0.5}, 0.1},
        {"hundredths", {-1.23, 0.01, 2.5, 3.14}, 0.01},
        {"halves", {0.5, 1.5, 2, 7.5}, 0.5},
        {"quarters", {0.25, 0.5, 1.75, 3}, 0.25},
        {"one value off", {0.1, 0.2, 0.3, 0.35}, 0.05},
        {"continuous", {0.123456789, 0.987654321, 0.5}, 0},
        {"finer than the range allows", {0, 1e-7, 1}, 0},
        {"too large to tell", {1e15, 1e15 + 1, 1e15 + 3}, 0},
        {"tenths of 1e308, up to the largest double", {0, 3e307, 1.7e308}, 1e307},
    };
    for (const auto& c : cases) {
        std::vector<double> v = c.values;
        std::sort(v.begin(), v.end());
        EXPECT_EQ(estimate::common_step(v, v.back() - v.front()), c.step) << c.name;
    }
}

TEST(Rounding, TheNoteSaysWhereTheSpreadShowsTheRounding) {
    EXPECT_EQ(estimate::rounding_note(0.1, 0.0099),
              "values rounded to 0.1: a spread below 0.05 shows the rounding, not the "
              "distribution");
    EXPECT_EQ(estimate::rounding_note(1, 0.4999),
              "values rounded to 1: a spread below 0.5 "
              "shows the rounding, not the distribution");
    EXPECT_EQ(estimate::rounding_note(0.1, 0.05), "");
    EXPECT_EQ(estimate::rounding_note(0, 1e-9), "") << "no step";
}

estimate::OwnSamples own_samples(std::vector<double> sorted, double spread,
                                 std::optional<double> from = std::nullopt,
                                 std::optional<double> to = std::nullopt,
                                 BoundaryMethod method = BoundaryMethod::reflect) {
    estimate::OwnSamples own;
    own.set = std::make_shared<const estimate::SampleSet>(std::move(sorted));
    own.origin.file = "f.csv";
    own.origin.column_name = "t (min)";
    own.origin.support_from = from;
    own.origin.support_to = to;
    own.spread = spread;
    own.method = method;
    return own;
}

TEST(OwnSamples, TheBoundaryIsNamedInTheFilesUnits) {
    const struct {
        std::optional<double> from, to;
        BoundaryMethod method;
        const char* words;
    } cases[] = {
        {{}, {}, BoundaryMethod::reflect, "no boundary"},
        {{}, {}, BoundaryMethod::linear, "no boundary"},
        {0.0, {}, BoundaryMethod::reflect, "reflected at 0"},
        {0.0, 1.5, BoundaryMethod::reflect, "reflected at 0 and 1.5"},
        {0.0, 1.5, BoundaryMethod::renormalize, "renormalized to [0, 1.5]"},
        {-2.0, {}, BoundaryMethod::renormalize, "renormalized to [-2, ∞)"},
        {{}, 3.0, BoundaryMethod::renormalize, "renormalized to (−∞, 3]"},
        {{}, 3.0, BoundaryMethod::linear, "linear boundary kernel at 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(own_samples({0.5, 1, 1.2}, 0.1, c.from, c.to, c.method).boundary_words(),
                  c.words);
}

// Without a bound the curves are drawn 3 spreads beyond the values; a bound
// declared ends them there; on a log scale the bounds are logarithms.
TEST(OwnSamples, TheRangeShownReachesThreeSpreadsBeyondOrABound) {
    using Range = std::pair<double, double>;
    EXPECT_EQ(own_samples({1, 2, 4}, 0.5).shown_range(), (Range{-0.5, 5.5}));
    EXPECT_EQ(own_samples({1, 2, 4}, 0.5, 0.0).shown_range(), (Range{0, 5.5}));
    EXPECT_EQ(own_samples({1, 2, 4}, 0.5, {}, 4.0).shown_range(), (Range{-0.5, 4}));
    estimate::OwnSamples logs = own_samples({0, 1, 2}, 0.1, 1.0, 100.0);
    logs.origin.logarithmic = true;
    EXPECT_EQ(logs.shown_range(), (Range{0, std::log(100.0)}));
    logs.range = Range{0.5, 1.5};
    EXPECT_EQ(logs.shown_range(), (Range{0.5, 1.5})) << "a range given";
    // No further than the largest double.
    const double largest = std::numeric_limits<double>::max();
    EXPECT_EQ(own_samples({-1.7e308, 0, 1.7e308}, 1e307).shown_range(), (Range{-largest, largest}));
    EXPECT_EQ(own_samples({-1.7e308, 0, 1.7e308}, 1e307, -1.7e308).shown_range(),
              (Range{-1.7e308, largest}));
    EXPECT_EQ(own_samples({-largest, largest}, largest).shown_range(), (Range{-largest, largest}));
}

// From 1e-6 of the values' range to 10 times it, however far the values
// lie apart: beyond the largest double the widest spread is that double.
TEST(OwnSamples, TheSpreadsRangeIsFinite) {
    const double largest = std::numeric_limits<double>::max();
    const struct {
        std::vector<double> values;
        double low, high;
    } cases[] = {
        {{61, 74, 88, 52}, 3.6e-5, 360},
        {{0, 1e307}, 1e301, 1e308},
        {{-1.7e308, 0, 1.7e308}, 3.4e302, largest},
        {{-largest, largest}, 3.5953862697246314e302, largest},
    };
    for (const auto& c : cases) {
        std::vector<double> v = c.values;
        std::sort(v.begin(), v.end());
        const estimate::SpreadRange range = estimate::spread_range(estimate::SampleSet(v));
        // Finite: the largest double and infinity are one unit in the last place apart.
        EXPECT_TRUE(std::isfinite(range.high)) << v.front() << " to " << v.back();
        EXPECT_DOUBLE_EQ(range.low, c.low) << v.front() << " to " << v.back();
        EXPECT_DOUBLE_EQ(range.high, c.high) << v.front() << " to " << v.back();
    }
}

TEST(EvenPoints, EndOnBothEnds) {
    const std::vector<double> x = estimate::even_points(-0.1, 0.7, 9);
    ASSERT_EQ(x.size(), 9u);
    EXPECT_EQ(x.front(), -0.1);
    EXPECT_EQ(x.back(), 0.7);
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], -0.1 + 0.1 * static_cast<double>(i), 4e-16) << i;
}

// The unit of x is the header's bracketed part, else the header's name.
TEST(CurveUnits, TheUnitOfXComesFromTheColumnsHeader) {
    const struct {
        const char* header;
        const char* unit;
    } cases[] = {
        {"waiting (min)", "min"},
        {"length [cm]", "cm"},
        {" speed ( m/s ) ", "m/s"},
        {"(h)", "h"},
        {"dose (mg) per (kg)", "kg"},
        {"petal", "petal units"},
        {"odd ()", "odd () units"},
        {"", "units"},
        {"  ", "units"},
    };
    for (const auto& c : cases) {
        estimate::SamplesOrigin origin;
        origin.column_name = c.header;
        EXPECT_EQ(estimate::x_unit(&origin), c.unit) << "header \"" << c.header << "\"";
    }
    EXPECT_EQ(estimate::x_unit(nullptr), "") << "a run";
}

// Each curve's unit is a power of the unit of x; a unit of several words is
// bracketed before it is raised. On a log scale the density is per file
// unit, read as g(ln v) / v, and the rest in ln units. A run's curves have
// no unit; an unknown curve neither.
TEST(CurveUnits, EachCurveHasItsPowerOfTheUnitOfX) {
    const char* curves[] = {"density", "running_mean", "running_spread", "first_derivative",
                            "second_derivative"};
    const struct {
        const char* header;
        bool logarithmic;
        const char* units[5];
    } cases[] = {
        {"waiting (min)", false, {"1/min", "min", "min²", "1/min²", "1/min³"}},
        {"petal",
         false,
         {"1/(petal units)", "petal units", "(petal units)²", "1/(petal units)²",
          "1/(petal units)³"}},
        {"speed [m/s]", false, {"1/(m/s)", "m/s", "(m/s)²", "1/(m/s)²", "1/(m/s)³"}},
        {"area (m²)", false, {"1/(m²)", "m²", "(m²)²", "1/(m²)²", "1/(m²)³"}},
        {"size (bytes)",
         true,
         {"1/bytes", "ln bytes", "(ln bytes)²", "1/(ln bytes)²", "1/(ln bytes)³"}},
    };
    for (const auto& c : cases) {
        estimate::SamplesOrigin origin;
        origin.column_name = c.header;
        origin.logarithmic = c.logarithmic;
        for (int type = 0; type < 5; ++type)
            EXPECT_EQ(estimate::curve_units(curves[type], &origin).unit, c.units[type])
                << c.header << ", " << curves[type];
        EXPECT_EQ(estimate::curve_units("density", &origin).of(0.5, 4.0),
                  c.logarithmic ? 0.125L : 0.5L);
        for (int type = 1; type < 5; ++type)
            EXPECT_EQ(estimate::curve_units(curves[type], &origin).name, curves[type]);
    }
    // The density on a log scale says which it is: per file unit where it is
    // read at a value, of ln value where it is drawn over the logarithms.
    const struct {
        const char* header;
        bool logarithmic;
        const char* read;
        const char* drawn;
    } densities[] = {
        {"waiting (min)", false, "density", "density"},
        {"level (ppb)", true, "density per ppb", "density of ln value"},
        {"size (bytes)", true, "density per byte", "density of ln value"},
        {"span (inches)", true, "density per inch", "density of ln value"},
        {"field (gauss)", true, "density per gauss", "density of ln value"},
        {"time (ms)", true, "density per ms", "density of ln value"},
        {"weight (lbs)", true, "density per lbs", "density of ln value"},
        {"flow (m3/hours)", true, "density per m3/hours", "density of ln value"},
        {"score", true, "density per score unit", "density of ln value"},
        {"", true, "density per unit", "density of ln value"},
    };
    for (const auto& c : densities) {
        estimate::SamplesOrigin origin;
        origin.column_name = c.header;
        origin.logarithmic = c.logarithmic;
        EXPECT_EQ(estimate::curve_units("density", &origin).name, c.read) << c.header;
        EXPECT_EQ(estimate::axis_units("density", &origin).name, c.drawn) << c.header;
    }
    for (const char* curve : curves) {
        const estimate::CurveUnits run = estimate::curve_units(curve, nullptr);
        EXPECT_EQ(run.unit, "") << curve;
        EXPECT_NE(run.quantity, "") << curve;
    }
    estimate::SamplesOrigin origin;
    origin.column_name = "x (s)";
    EXPECT_EQ(estimate::curve_units("exact", &origin).unit, "");
}

// The picture of own samples: a tick in each column some value falls in,
// the density from 0 on the bottom row to its largest value on the top one,
// the mean with gaps where the samples in reach weigh less than one, and
// the curves' record holding the estimate at the columns.
TEST(OwnSamplesPicture, TicksCurvesAndTheirRecordAreTheEstimatesAtTheColumns) {
    canvas::Picture picture(532, 286);
    // Two clusters far apart: between them no value is in reach.
    std::vector<double> values = sorted_uniform(200, 0, 1, 9);
    const std::vector<double> far = sorted_uniform(200, 50, 51, 10);
    values.insert(values.end(), far.begin(), far.end());
    const estimate::OwnSamples own = own_samples(values, 0.2);
    const estimate::Curves curves =
        estimate::plot_curves(picture, own, {true, true, false, false, false});
    const auto [lo, hi] = own.shown_range();
    ASSERT_EQ(curves.x.size(), 532u);
    EXPECT_EQ(curves.x.front(), lo);
    EXPECT_EQ(curves.x.back(), hi);
    ASSERT_EQ(picture.curves().size(), 2u);
    const canvas::Curve& density = picture.curves()[0];
    const canvas::Curve& mean = picture.curves()[1];
    EXPECT_EQ(density.name, "density");
    EXPECT_EQ(mean.name, "running_mean");
    int top = 0, gaps = 0;
    for (std::size_t g = 0; g < 532; ++g) {
        EXPECT_EQ(density.points[g].value, curves.values[estimate::density][g]);
        EXPECT_EQ(density.points[g].column, static_cast<int>(g));
        top += density.points[g].row == 0;
        gaps += mean.points[g].is_gap();
        EXPECT_EQ(mean.points[g].is_gap(), std::isnan(curves.values[estimate::running_mean][g]));
    }
    EXPECT_GE(top, 1) << "the density's largest value on the top row";
    EXPECT_GT(gaps, 300) << "no value in reach between the clusters";
    EXPECT_LT(gaps, 532);
    // Ticks: gray on the bottom row where values lie, none in the gap.
    const auto column_of = [&](double x) {
        return static_cast<int>(std::lround((x - lo) / (hi - lo) * 531));
    };
    EXPECT_EQ(picture.pixel_at(column_of(values.front()), 281), canvas::plot_colours[5]);
    EXPECT_NE(picture.pixel_at(column_of(25.0), 281), canvas::plot_colours[5]);
}

// n normal values times `scale`, sorted.
std::vector<double> sorted_normal(int n, double scale, std::uint64_t stream) {
    test_support::Uniform u{stream};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(scale * std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u()));
    std::sort(v.begin(), v.end());
    return v;
}

// Curves the doubles cannot hold at a tiny spread: with values of 1e-200 the
// derivatives, which grow as 1/s^2 and 1/s^3, pass the largest double, and
// the running spread, s^2 times a number of order one, falls below the
// normal doubles (with values of 1e200 it passes the largest); a spread below the smallest normal
// double cannot be summed at all. Each is refused, naming the curves and the spread, before the
// picture changes; the extended-precision definitions confirm that the
// curves do leave the doubles there. The curves that fit, at 1e-200, at
// 1e-30 and at the smallest normal spread (bins of a subnormal width), are
// drawn as the definitions give them (within 1e-10 of their largest value).
TEST(OwnSamplesPicture, ACurveTheDoublesCannotHoldIsRefusedAndThePictureKept) {
    using Ticked = std::array<bool, estimate::curve_types>;
    const Ticked every = {true, true, true, true, true};
    const struct {
        const char* name;
        double scale, spread;
        Ticked ticked;
        std::string refusal;  // empty: drawn
    } cases[] = {
        {"1e-30, every curve", 1e-30, 2e-31, every, ""},
        {"1e-200, density and mean", 1e-200, 2e-201, {true, true, false, false, false}, ""},
        {"1e-200, the derivatives",
         1e-200,
         2e-201,
         {true, false, false, true, true},
         "First Derivative D'(x) and Second Derivative D''(x) pass the largest double at spread "
         "2e-201: their values grow as 1/s² and 1/s³"},
        {"1e-200, the running spread",
         1e-200,
         2e-201,
         {false, false, true, false, false},
         "Running Spread s^2(x) falls below the normal doubles at spread 2e-201: its values scale "
         "as s², below 2.2250738585072014e-308"},
        {"1e200, the running spread",
         1e200,
         2e199,
         {false, false, true, false, false},
         "Running Spread s^2(x) passes the largest double at spread 2e+199: its values grow as "
         "s²"},
        {"1e-305, the narrowest spread the sums take",
         1e-305,
         std::numeric_limits<double>::min(),
         {true, false, false, false, false},
         ""},
        {"1e-305, a spread narrower than the sums take",
         1e-305,
         1e-308,
         {true, false, false, false, false},
         "spread 1e-308 is narrower than 2.2250738585072014e-308, the smallest normal double, "
         "which the sums need"},
    };
    for (const auto& c : cases) {
        const std::vector<double> values = sorted_normal(1000, c.scale, 31);
        const estimate::OwnSamples own = own_samples(values, c.spread);
        canvas::Picture picture(532, 286);
        estimate::show_samples(picture, own);
        const auto pixels = [&picture] {
            return std::vector<canvas::Colour>(picture.bits(), picture.bits() + 532 * 286);
        };
        const std::vector<canvas::Colour> before = pixels();
        std::string refusal;
        estimate::Curves curves;
        try {
            curves = estimate::plot_curves(picture, own, c.ticked);
        } catch (const numerics::ActionError& e) {
            refusal = e.what();
        }
        EXPECT_EQ(refusal, c.refusal) << c.name;
        if (!c.refusal.empty()) {
            EXPECT_TRUE(pixels() == before) << c.name << ": the picture changed";
            EXPECT_TRUE(picture.curves().empty()) << c.name;
        }
        if (c.spread < estimate::narrowest_spread) continue;
        const auto [lo, hi] = own.shown_range();
        const std::vector<double> x = estimate::even_points(lo, hi, 532);
        const std::vector<oracle::EstimatePoint> want = oracle::estimate_at({values, c.spread}, x);
        const auto defined = [&](int type, std::size_t g) -> long double {
            const oracle::EstimatePoint& p = want[g];
            const long double v[] = {p.density, p.running_mean, p.running_spread,
                                     p.first_derivative, p.second_derivative};
            return v[type];
        };
        if (!c.refusal.empty()) {
            long double largest = 0, spread_largest = 0;
            for (std::size_t g = 0; g < x.size(); ++g) {
                for (const int type : {estimate::first_derivative, estimate::second_derivative})
                    largest = std::max(largest, std::fabs(defined(type, g)));
                if (!std::isnan(defined(estimate::running_spread, g)))
                    spread_largest = std::max(spread_largest, defined(estimate::running_spread, g));
            }
            if (c.ticked[estimate::first_derivative]) {
                EXPECT_GT(largest, std::numeric_limits<double>::max()) << c.name;
            }
            if (c.ticked[estimate::running_spread] && c.scale > 1) {
                EXPECT_GT(spread_largest, std::numeric_limits<double>::max()) << c.name;
            } else if (c.ticked[estimate::running_spread]) {
                EXPECT_GT(spread_largest, 0) << c.name;
                EXPECT_LT(spread_largest, std::numeric_limits<double>::min()) << c.name;
            }
            continue;
        }
        for (int type = 0; type < estimate::curve_types; ++type) {
            if (!c.ticked[static_cast<std::size_t>(type)]) continue;
            long double largest = 0;
            for (std::size_t g = 0; g < x.size(); ++g)
                if (!std::isnan(defined(type, g)))
                    largest = std::max(largest, std::fabs(defined(type, g)));
            for (std::size_t g = 0; g < x.size(); ++g) {
                const double got = curves.values[type][g];
                ASSERT_EQ(std::isnan(got), std::isnan(defined(type, g))) << c.name << ", " << g;
                if (!std::isnan(got)) {
                    ASSERT_LE(std::fabs(got - defined(type, g)), 1e-10L * largest)
                        << c.name << ", curve " << type << ", column " << g;
                }
            }
        }
    }
}

// The spreads a user can set reach from 1e-6 of the values' range to 10
// times it, none narrower than the sums take; values whose range leaves
// them none are refused. Five thousand values, enough to be binned, at 1e-305
// and among the subnormal doubles make normal bins all the same.
TEST(SpreadRange, NoNarrowerThanTheSumsTake) {
    std::vector<double> multiples;  // 1 to 6 times the smallest double
    for (int i = 0; i < 5000; ++i)
        multiples.push_back((1 + i % 6) * std::ldexp(1.0, -1074));
    std::sort(multiples.begin(), multiples.end());
    const double smallest_normal = std::numeric_limits<double>::min();
    const struct {
        const char* name;
        std::vector<double> values;
        double low, high;
        std::string refusal;
    } cases[] = {
        {"a range of 36", {52, 61, 74, 88}, 36e-6, 360, ""},
        {"a range of 1e-305", sorted_uniform(5000, 0, 1e-305, 4), smallest_normal, 0, ""},
        {"1 to 6 times the smallest double", multiples, smallest_normal, 0,
         "values within 2.5e-323 of each other are too close together to estimate: 10 times "
         "their range is narrower than 2.2250738585072014e-308, the smallest normal double, "
         "which the sums need"},
    };
    for (const auto& c : cases) {
        const estimate::SampleSet set(c.values);
        const estimate::SpreadRange range = estimate::spread_range(set);
        EXPECT_EQ(range.low, c.low) << c.name;
        EXPECT_EQ(range.high, c.high != 0 ? c.high : static_cast<double>(10.0L * set.range()))
            << c.name;
        std::string refusal;
        try {
            estimate::require_spreads(set);
        } catch (const numerics::ActionError& e) {
            refusal = e.what();
        }
        EXPECT_EQ(refusal, c.refusal) << c.name;
        for (const estimate::BinRow& row : set.levels())
            EXPECT_TRUE(std::isnormal(row.width())) << c.name << ": bins of " << row.width();
    }
}

// Values near the largest doubles, whose range and three spreads beyond
// them pass the doubles: every value has its tick, and each curve the
// doubles hold is drawn.
TEST(OwnSamplesPicture, ValuesNearTheLargestDoublesHaveEveryTick) {
    canvas::Picture picture(532, 286);
    const std::vector<double> values = {-1.7e308, -1e308, -5e307, 0, 3e307, 1e308, 1.7e308};
    const estimate::OwnSamples own = own_samples(values, 6e307);
    // Their running spread passes the largest double (refused in the table
    // above); every other curve is drawn.
    estimate::plot_curves(picture, own, {true, true, false, true, true});
    ASSERT_EQ(picture.curves().size(), 4u);
    // The columns of x from the lowest double on column 0 to the largest on
    // column 531, rounded half to even.
    std::vector<int> ticked;
    for (int c = 0; c < 532; ++c)
        if (picture.pixel_at(c, 281) == canvas::plot_colours[5]) ticked.push_back(c);
    const std::vector<int> want = {14, 118, 192, 266, 310, 413, 517};
    EXPECT_EQ(ticked, want);
}

// The weights' exponential, four at a time, against the library's: within
// two units in the last place over the arguments the weights take, down to
// the smallest normal double, and 0 far beyond.
TEST(ExpLanes, IsTheLibrarysExponentialToTwoUnitsInTheLastPlace) {
    test_support::Uniform u{21};
    for (int i = 0; i < 200'000; ++i) {
        const double x = i % 4 == 3 ? -708 * u() : -80 * u() + (i % 4 == 0 ? 1 : 0);
        const double got = estimate::exp_lanes(estimate::v4d{x, x, x, x})[i % 4];
        const double want = std::exp(x);
        ASSERT_LE(std::fabs(got - want), 2 * (std::nextafter(want, INFINITY) - want)) << x;
    }
    EXPECT_EQ(estimate::exp_lanes(estimate::v4d{-800, -1e300, 0, 1})[0], 0.0);
    EXPECT_EQ(estimate::exp_lanes(estimate::v4d{-800, -1e300, 0, 1})[1], 0.0);
    EXPECT_EQ(estimate::exp_lanes(estimate::v4d{-800, -1e300, 0, 1})[2], 1.0);
}

}  // namespace
