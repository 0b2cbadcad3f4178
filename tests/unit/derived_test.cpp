// Extended sample positions, kernel sums and the derived curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/curve_units.h"
#include "numerics/montecarlo.h"
#include "numerics/testing.h"
#include "support/derived_curves.h"
#include "support/pictures.h"
#include "support/uniform.h"

namespace {

using montecarlo::TSample;

constexpr double kStartSpread = 10.0 / 532;
constexpr canvas::Colour kGreen = canvas::rgb(0, 128, 0);
constexpr canvas::Colour kYellow = canvas::rgb(255, 255, 0);
constexpr canvas::Colour kFuchsia = canvas::rgb(255, 0, 255);

// The text of the error that work ends with, or "no error".
template <class Work>
std::string error_of(Work work) {
    try {
        work();
    } catch (const numerics::ActionError& e) {
        return e.what();
    }
    return "no error";
}

class Derived : public ::testing::Test {
  protected:
    void SetUp() override {
        montecarlo::reset();
        montecarlo::mc_set_target(picture);
    }

    static void three_samples() {
        montecarlo::replace_store({TSample{}, {0.2, 1}, {0.5, 2}, {0.7, 3}});
    }

    int count(canvas::Colour c) const { return test_support::count_of(picture, c); }

    canvas::Picture picture{532, 286};
};

TEST_F(Derived, ExtendedPositionsReflectAtTheEndsAndRepeatWithPeriodTwo) {
    three_samples();
    const double x1 = 0.2, x2 = 0.5, x3 = 0.7;
    const struct {
        int k;
        double p;
    } positions[] = {
        {1, x1},  {3, x3},   {4, 2 - x3}, {5, 2 - x2},  {6, 2 - x1},   {7, x1 + 2},    {13, x1 + 4},
        {0, -x1}, {-1, -x2}, {-2, -x3},   {-3, x3 - 2}, {-6, -x1 - 2}, {-12, -x1 - 4},
    };
    for (const auto& c : positions)
        EXPECT_EQ(montecarlo::sample_position(c.k), c.p) << "k=" << c.k;

    const struct {
        double x;
        int offset;
    } offsets[] = {{0.0, 0}, {1.0, 0},   {1.5, 3},   {2.0, 3},
                   {2.5, 6}, {-0.5, -3}, {-1.0, -3}, {-1.5, -6}};
    for (const auto& c : offsets)
        EXPECT_EQ(montecarlo::index_offset(c.x), c.offset) << "x=" << c.x;
}

TEST_F(Derived, SearchFindsTheLastPositionBelow) {
    three_samples();
    const struct {
        double x;
        int index;
    } searches[] = {
        {0.0, 0}, {0.2, 1}, {0.5, 2}, {0.7, 3},   {0.6, 2},   {1.0, 3},
        {1.1, 3}, {1.4, 4}, {2.1, 6}, {-1.0, -3}, {-0.6, -2},
    };
    for (const auto& c : searches)
        EXPECT_EQ(montecarlo::find_sample_index(c.x), c.index) << "x=" << c.x;
    for (double x = -3.05; x < 4; x += 0.1) {
        const int r = montecarlo::find_sample_index(x);
        EXPECT_LT(montecarlo::sample_position(r), x) << "x=" << x;
        EXPECT_GT(montecarlo::sample_position(r + 1), x) << "x=" << x;
    }
}

TEST_F(Derived, AnEmptyStoreNeitherLoopsNorDraws) {
    EXPECT_EQ(montecarlo::find_sample_index(0.3), 0);
    EXPECT_EQ(montecarlo::index_offset(7.5), 0);
    EXPECT_THROW(montecarlo::sample_position(1), numerics::ActionError);
    montecarlo::kernel_sums(532, kStartSpread);
    EXPECT_EQ(montecarlo::sums_sigma(), kStartSpread);
    montecarlo::plot_derived(0, kStartSpread);
    EXPECT_FALSE(picture.has_bitmap());
}

TEST_F(Derived, TypesAndSpreadsTheWindowNeverPassesDrawNothing) {
    three_samples();
    montecarlo::kernel_sums(532, kStartSpread);
    for (const auto& [type, sigma] : {std::pair{5, kStartSpread},
                                      {-1, kStartSpread},
                                      {0, 0.0},
                                      {1, -kStartSpread},
                                      {2, NAN},
                                      {3, INFINITY}})
        montecarlo::plot_derived(type, sigma);
    EXPECT_FALSE(picture.has_bitmap());
    montecarlo::kernel_sums(532, NAN);
    montecarlo::kernel_sums(532, 0.0);
    EXPECT_EQ(montecarlo::sums_sigma(), kStartSpread);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 1);
}

// Windows of 6.4 sigma at sigma = 2^90 reach 2^92 periods either way: more
// sample indices than an Integer counts.
TEST_F(Derived, WindowsBeyondTheIntegerIndicesAreARangeCheckError) {
    three_samples();
    EXPECT_EQ(error_of([] { montecarlo::kernel_sums(532, 0x1p90); }), "Range check error");
}

// No columns, or fewer than none, leave every sum of the picture 0.
TEST_F(Derived, KernelSumsOverNoColumnsAreZero) {
    three_samples();
    for (int columns : {0, -5, INT_MIN}) {
        montecarlo::kernel_sums(columns, kStartSpread);
        for (int g = 0; g < 532; ++g)
            ASSERT_EQ(montecarlo::derived_value(0, g, kStartSpread), 0.0) << columns;
    }
}

// One column stands at g / (columns - 1) = 0 / 0.
TEST_F(Derived, KernelSumsOverOneColumnAreAnInvalidOperation) {
    three_samples();
    EXPECT_EQ(error_of([] { montecarlo::kernel_sums(1, kStartSpread); }),
              "Invalid floating point operation");
}

// 1.9496, 0.0416 and 0.3226 are the published figures, to four places, of
// the density after the first run after start at the settings at start (two
// peaks, 1000 samples, spread 10/532): figures from outside the code, which
// hold the generator, the sampler, the reflections and the sums together.
TEST_F(Derived, FirstRunAfterStartGivesTheKnownDensity) {
    montecarlo::run_monte_carlo(1000, 0, kStartSpread);
    EXPECT_EQ(montecarlo::kernel_cutoff(montecarlo::kernel_tail), 6.4378980788680416);

    double hi = -1, lo = 1e9, sum = 0;
    int at_hi = -1, at_lo = -1;
    for (int g = 0; g < 532; ++g) {
        const double d = montecarlo::derived_value(0, g, kStartSpread);
        sum += d;
        if (d > hi) hi = d, at_hi = g;
        if (d < lo) lo = d, at_lo = g;
    }
    EXPECT_EQ(at_hi, 366);
    EXPECT_NEAR(hi, 1.9496, 5e-5);
    EXPECT_EQ(at_lo, 268);
    EXPECT_NEAR(lo, 0.0416, 5e-5);
    EXPECT_NEAR(montecarlo::derived_value(0, 0, kStartSpread), 0.3226, 5e-5);
    EXPECT_NEAR(sum / 531, 1.0, 1e-3) << "the estimate keeps its mass at the ends";
    for (int type : {1, 3})
        for (int g : {0, 531})
            EXPECT_NEAR(montecarlo::derived_value(type, g, kStartSpread), 0.0, 1e-8)
                << "type " << type << " at column " << g << ": reflections balance the ends";
}

TEST_F(Derived, DensityIsDrawnFromZeroToTheTopWithItsSpreadBar) {
    montecarlo::run_monte_carlo(1000, 0, kStartSpread);
    canvas::clear_plot(picture);
    montecarlo::plot_derived(0, kStartSpread);
    EXPECT_EQ(picture.pixel_at(366, 0), kFuchsia) << "the maximum touches the top row";
    ASSERT_EQ(picture.curves().size(), std::size_t{1});
    const canvas::Curve& density = picture.curves()[0];
    EXPECT_EQ(density.name, "density");
    ASSERT_EQ(density.points.size(), std::size_t{532});
    for (int g : {0, 268, 366, 531}) {
        const canvas::CurvePoint& p = density.points[g];
        EXPECT_EQ(p.x, static_cast<double>(static_cast<long double>(g) / 531)) << "column " << g;
        EXPECT_EQ(p.value, montecarlo::derived_value(0, g, kStartSpread)) << "column " << g;
        EXPECT_EQ(p.column, g);
    }
    EXPECT_NEAR(density.points[366].value, 1.9496, 5e-5) << "the published maximum";
    EXPECT_EQ(density.points[366].row, 0);
    for (int x = 259; x <= 271; ++x)
        EXPECT_EQ(picture.pixel_at(x, 142) == kGreen, x >= 260 && x <= 270) << "x=" << x;
    for (int x : {260, 270})
        for (int y = 136; y <= 148; ++y)
            EXPECT_EQ(picture.pixel_at(x, y) == kGreen, y >= 138 && y <= 146) << x << "," << y;
    EXPECT_EQ(count(kYellow), 0) << "the density has no zero line";
}

TEST_F(Derived, ZeroLineOnlyForCurvesThatGoNegative) {
    montecarlo::run_monte_carlo(1000, 0, kStartSpread);
    for (int type = 1; type <= 4; ++type) {
        canvas::clear_plot(picture);
        montecarlo::plot_derived(type, kStartSpread);
        const int yellow = count(kYellow);
        if (type == 2)
            EXPECT_EQ(yellow, 0) << "the running spread stays positive";
        else
            EXPECT_GT(yellow, 400) << "type " << type;
        EXPECT_GT(count(canvas::plot_colours[type + 6]), 0) << "type " << type;
    }
}

TEST_F(Derived, SumsAreComputedOncePerRunAndAgainOnlyForANewSpread) {
    const double other = 30.0 / 532;
    montecarlo::run_monte_carlo(1000, 0, kStartSpread);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 1);
    for (int type = 0; type < 5; ++type)
        montecarlo::plot_derived(type, kStartSpread);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 1) << "the run's sums serve its spread";
    for (int type = 0; type < 5; ++type)
        montecarlo::plot_derived(type, other);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 2);
    montecarlo::plot_derived(0, kStartSpread);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 3) << "back to the run's spread";
    montecarlo::run_monte_carlo(1000, 0, other);
    montecarlo::plot_derived(0, kStartSpread);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 5) << "a new run's sums belong to its spread";
    EXPECT_EQ(montecarlo::sums_sigma(), kStartSpread);
}

// Sums that fail half-way are not kept: the last ones stay, and still serve
// the spread they were computed for.
TEST_F(Derived, FailedSumsLeaveTheLastOnesInPlace) {
    montecarlo::run_monte_carlo(1000, 0, kStartSpread);
    const double peak = montecarlo::derived_value(0, 366, kStartSpread);
    EXPECT_EQ(error_of([] { montecarlo::kernel_sums(1, 30.0 / 532); }),
              "Invalid floating point operation")
        << "0 / 0";
    EXPECT_EQ(montecarlo::sums_sigma(), kStartSpread);
    EXPECT_EQ(montecarlo::derived_value(0, 366, kStartSpread), peak);
    montecarlo::plot_derived(0, kStartSpread);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 2) << "only the failed computation added";
}

// Sums belong to the samples they were computed over: another store at the
// same spread is summed anew, not read through the last run's sums.
TEST_F(Derived, ANewStoreGetsSumsOfItsOwn) {
    montecarlo::run_monte_carlo(1000, 0, kStartSpread);
    std::vector<TSample> far_right{TSample{}};
    for (int i = 1; i <= 100; ++i)
        far_right.push_back({0.9 + i * 1e-4, i});
    montecarlo::replace_store(far_right);
    montecarlo::plot_derived(0, kStartSpread);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 2);
    EXPECT_EQ(montecarlo::derived_value(0, 266, kStartSpread), 0.0) << "no sample near the middle";
    EXPECT_GT(montecarlo::derived_value(0, 478, kStartSpread), 1.0);
}

// At the smallest spread the first 100-sample run leaves a gap so wide that
// a column's only candidate weighs less than the smallest double.
TEST_F(Derived, EmptyColumnMakesMeanAndSpreadInvalidButNotTheOthers) {
    const double smallest = 1.0 / 532;
    montecarlo::run_monte_carlo(100, 0, smallest);
    for (int type : {1, 2})
        EXPECT_EQ(error_of([&] {
                      for (int g = 0; g < 532; ++g)
                          montecarlo::derived_value(type, g, smallest);
                  }),
                  "Invalid floating point operation")
            << "type " << type;
    for (int type : {0, 3, 4})
        for (int g = 0; g < 532; ++g)
            ASSERT_TRUE(std::isfinite(montecarlo::derived_value(type, g, smallest)));
    EXPECT_EQ(montecarlo::derived_value(0, 264, smallest), 0.0);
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
        montecarlo::SamplesOrigin origin;
        origin.column_name = c.header;
        EXPECT_EQ(montecarlo::x_unit(&origin), c.unit) << "header \"" << c.header << "\"";
    }
    EXPECT_EQ(montecarlo::x_unit(nullptr), "") << "a run";
}

// Each curve's unit is a power of the unit of x; a unit of several words is
// bracketed before it is raised. A run's curves have no unit and scale 1;
// an unknown curve neither.
TEST(CurveUnits, EachCurveHasItsPowerOfTheUnitOfX) {
    const char* curves[] = {"density", "running_mean", "running_spread", "first_derivative",
                            "second_derivative"};
    const struct {
        const char* header;
        const char* units[5];
    } cases[] = {
        {"waiting (min)", {"1/min", "min", "min²", "1/min²", "1/min³"}},
        {"petal",
         {"1/(petal units)", "petal units", "(petal units)²", "1/(petal units)²",
          "1/(petal units)³"}},
        {"speed [m/s]", {"1/(m/s)", "m/s", "(m/s)²", "1/(m/s)²", "1/(m/s)³"}},
        {"area (m²)", {"1/(m²)", "m²", "(m²)²", "1/(m²)²", "1/(m²)³"}},
    };
    for (const auto& c : cases) {
        const montecarlo::SamplesOrigin origin{"f.csv", c.header, 1, 0, 2.0, 7.0};
        for (int type = 0; type < 5; ++type)
            EXPECT_EQ(montecarlo::curve_units(curves[type], &origin).unit, c.units[type])
                << c.header << ", " << curves[type];
    }
    for (const char* curve : curves) {
        const montecarlo::CurveUnits run = montecarlo::curve_units(curve, nullptr);
        EXPECT_EQ(run.scale, 1.0L) << curve;
        EXPECT_EQ(run.unit, "") << curve;
        EXPECT_NE(run.quantity, "") << curve;
    }
    const montecarlo::SamplesOrigin origin{"f.csv", "x (s)", 1, 0, 0.0, 10.0};
    const montecarlo::CurveUnits other = montecarlo::curve_units("exact", &origin);
    EXPECT_EQ(other.scale, 1.0L);
    EXPECT_EQ(other.unit, "");
}

// The kernel estimate of own samples written directly in the file's units:
// every sample's Gaussian of spread sigma_x = sigma (to - from), reflected
// at both ends of the support, its running mean and spread as weighted sums.
struct FileUnitsEstimate {
    std::vector<long double> images;  // the samples and their reflections
    long double sigma_x;
    long double n;

    FileUnitsEstimate(const std::vector<double>& values, double from, double to, double sigma)
        : sigma_x(sigma * (static_cast<long double>(to) - from)),
          n(static_cast<long double>(values.size())) {
        const long double period = 2 * (static_cast<long double>(to) - from);
        for (const double y : values)
            for (int k = -2; k <= 2; ++k) {
                images.push_back(y + k * period);
                images.push_back(2.0L * from - y + k * period);
            }
    }
    long double weight(long double x, long double y) const {
        const long double u = (y - x) / sigma_x;
        return std::exp(-u * u / 2);
    }
    long double density(long double x) const {
        long double sum = 0;
        for (const long double y : images)
            sum += weight(x, y);
        return sum / (n * sigma_x * std::sqrt(2 * 3.14159265358979323846264338327950288L));
    }
    // The weight at x, the weighted mean of y - x, and the weighted
    // variance of y about it.
    std::array<long double, 3> weight_offset_variance(long double x) const {
        long double w = 0, m = 0;
        for (const long double y : images) {
            w += weight(x, y);
            m += weight(x, y) * (y - x);
        }
        m /= w;
        long double v = 0;
        for (const long double y : images)
            v += weight(x, y) * (y - x - m) * (y - x - m);
        return {w, m, v / w};
    }
};

// For own samples, the drawn values times their units' scale are the
// kernel estimate in the file's units: a density per file unit that
// integrates to 1 over the support, the mean's offset and the variance as
// direct weighted sums, D' and D'' as finite differences of that density.
TEST_F(Derived, OwnSamplesCurvesInTheFilesUnitsAreTheEstimateWrittenInThem) {
    const struct {
        const char* name;
        double from, to;
        int spread;  // in pixels of the picture's width
    } cases[] = {
        {"minutes on [0, 20]", 0.0, 20.0, 20},
        {"wide, across zero", -400.0, 600.0, 8},
        {"narrow, far from zero", 1000.0, 1000.5, 40},
    };
    // Seen: 3.5e-10, 7.2e-8, 3.8e-8, 6.2e-9, 2.9e-8 of each curve's largest
    // magnitude: the terms the kernel's window leaves out (each weighing
    // below 1e-9), and for D' and D'' the finite differences' own error. A
    // factor of the support's length (20, 1000, 0.5) missing, squared
    // where it should not be, or a reflection left out lies far outside.
    constexpr double kTolerance[5] = {1e-9, 3e-7, 3e-7, 3e-8, 1e-7};
    const char* curves[] = {"density", "running_mean", "running_spread", "first_derivative",
                            "second_derivative"};
    for (const auto& c : cases) {
        const long double length = static_cast<long double>(c.to) - c.from;
        test_support::Uniform u{7};
        std::vector<double> values;
        // A cluster, and a third of the values spread over the support: a
        // column with little weight would measure the kernel's cut-off.
        for (int i = 0; i < 60; ++i)
            values.push_back(static_cast<double>(
                c.from + length * (i % 3 ? 0.3L + 0.15L * u() : 0.02L + 0.96L * u())));
        std::sort(values.begin(), values.end());
        const montecarlo::SamplesOrigin origin{"f.csv", "t (min)", 1, 0, c.from, c.to};
        const double sigma = c.spread / 532.0;
        montecarlo::store_own_samples(montecarlo::own_samples_store(values, c.from, c.to), origin,
                                      sigma);
        const FileUnitsEstimate want(values, c.from, c.to, sigma);
        const long double h = want.sigma_x * 1e-4L;
        // The direct curves at the picture's columns, which lie at g / 531.
        std::vector<double> direct[5];
        std::vector<bool> weighty;
        for (int g = 0; g < 532; ++g) {
            const long double x = c.from + length * static_cast<double>(g / 531.0L);
            const auto [weight, offset, variance] = want.weight_offset_variance(x);
            const long double below = want.density(x - h), at = want.density(x),
                              above = want.density(x + h);
            const long double d[5] = {at, offset, variance, (above - below) / (2 * h),
                                      (above - 2 * at + below) / (h * h)};
            for (int type = 0; type < 5; ++type)
                direct[type].push_back(static_cast<double>(d[type]));
            weighty.push_back(weight >= 1e-3L);
        }
        ASSERT_GT(std::count(weighty.begin(), weighty.end(), true), 400) << c.name;

        for (int type = 0; type < 5; ++type) {
            const std::string what = std::string(c.name) + ", " + curves[type];
            const test_support::ExportedCurve got =
                test_support::exported_curve(picture, type, sigma);
            ASSERT_EQ(got.error, "") << what;
            ASSERT_EQ(got.values.size(), std::size_t{532}) << what;
            const long double scale = montecarlo::curve_units(curves[type], &origin).scale;
            std::vector<double> in_units;
            for (int g = 0; g < 532; ++g)
                in_units.push_back(static_cast<double>(got.values[g] * scale));
            // The mean and spread where the samples weigh at least a
            // thousandth of one at the column: where they weigh less, the
            // window's cut-off decides them (each term below 1e-9 is left
            // out).
            const auto compared = [&](int g) { return type == 0 || type > 2 || weighty[g]; };
            const test_support::Deviation d =
                test_support::deviation(in_units, direct[type], compared);
            EXPECT_LE(d.relative, kTolerance[type])
                << what << ": " << d.describe(in_units, direct[type]);
            if (type != 0) continue;
            // Over the support, by the trapezoid rule on the picture's
            // columns (many to a spread, and the reflected density is flat
            // at both ends).
            long double integral = 0;
            for (int g = 0; g + 1 < 532; ++g)
                integral += (in_units[g] + static_cast<long double>(in_units[g + 1])) / 2 *
                            (length * (got.x[g + 1] - static_cast<long double>(got.x[g])));
            EXPECT_NEAR(static_cast<double>(integral), 1.0, 1e-9) << what;
        }
    }
}

}  // namespace
