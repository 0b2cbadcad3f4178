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
#include "numerics/montecarlo.h"
#include "numerics/testing.h"
#include "support/derived_curves.h"
#include "support/pictures.h"
#include "support/uniform.h"

namespace {

using montecarlo::TSample;

// Ten columns of a 532-column picture, as a fraction of the unit range that the samples lie in.
constexpr double kStartSpread = 10.0 / 532;
constexpr canvas::Colour kGreen = canvas::rgb(0, 128, 0);
constexpr canvas::Colour kYellow = canvas::rgb(255, 255, 0);
constexpr canvas::Colour kFuchsia = canvas::rgb(255, 0, 255);

// The text of the error that work ends with, or "no error".
template <class Work>
std::string error_of(Work work) {
    // Only an ActionError becomes text. An exception of another type leaves this function and
    // fails the test that called it.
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
        // The store, the sums and their counter belong to the module, not to this fixture, so
        // without the reset a test would start from what the previous one left. The counts of
        // computed sums expected below rely on this.
        montecarlo::reset();
        montecarlo::mc_set_target(picture);
    }

    static void three_samples() {
        // The leading TSample{} fills slot 0, which is not a sample: the three samples have the
        // indices 1 to 3, in ascending order of position.
        montecarlo::replace_store({TSample{}, {0.2, 1}, {0.5, 2}, {0.7, 3}});
    }

    int count(canvas::Colour c) const { return test_support::count_of(picture, c); }

    // GoogleTest builds a new fixture for each test, so the picture starts without a bitmap, and
    // has_bitmap() tells whether anything was drawn.
    canvas::Picture picture{532, 286};
};

TEST_F(Derived, ExtendedPositionsReflectAtTheEndsAndRepeatWithPeriodTwo) {
    three_samples();
    const double x1 = 0.2, x2 = 0.5, x3 = 0.7;
    // With three samples, indices 4 to 6 are the samples mirrored at 1, in reverse order, and
    // indices 0 to -2 are those mirrored at 0. Six indices further the positions repeat, shifted
    // by 2: k = 13 is 1 + 2 * 6, so it stands at x1 + 4.
    const struct {
        int k;
        double p;
    } positions[] = {
        {1, x1},  {3, x3},   {4, 2 - x3}, {5, 2 - x2},  {6, 2 - x1},   {7, x1 + 2},    {13, x1 + 4},
        {0, -x1}, {-1, -x2}, {-2, -x3},   {-3, x3 - 2}, {-6, -x1 - 2}, {-12, -x1 - 4},
    };
    for (const auto& c : positions)
        EXPECT_EQ(montecarlo::sample_position(c.k), c.p) << "k=" << c.k;

    // The offset is a multiple of the sample count, one step of 3 for each unit interval. A whole
    // number belongs to the interval nearer 0: 2.0 still gives 3 while 2.5 gives 6, and -1.0 gives
    // -3 while -1.5 gives -6.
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
    // A query that equals a position returns that position's index. Beyond the samples the
    // mirrored ones count: index 4 stands at 2 - 0.7 = 1.3, so 1.1 still yields 3 and 1.4 yields
    // 4.
    const struct {
        double x;
        int index;
    } searches[] = {
        {0.0, 0}, {0.2, 1}, {0.5, 2}, {0.7, 3},   {0.6, 2},   {1.0, 3},
        {1.1, 3}, {1.4, 4}, {2.1, 6}, {-1.0, -3}, {-0.6, -2},
    };
    for (const auto& c : searches)
        EXPECT_EQ(montecarlo::find_sample_index(c.x), c.index) << "x=" << c.x;
    // All extended positions here are multiples of 0.1. Starting at -3.05 keeps x about half a
    // step away from them, so both comparisons can be strict in spite of the rounding that the
    // repeated addition builds up.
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
    // Even without samples the call completes and records its spread, so the plot below stays
    // blank for lack of samples, not for lack of sums.
    montecarlo::kernel_sums(532, kStartSpread);
    EXPECT_EQ(montecarlo::sums_sigma(), kStartSpread);
    montecarlo::plot_derived(0, kStartSpread);
    EXPECT_FALSE(picture.has_bitmap());
}

TEST_F(Derived, TypesAndSpreadsTheWindowNeverPassesDrawNothing) {
    three_samples();
    // Valid sums are in place first, so the type or the spread alone must stop each plot below.
    montecarlo::kernel_sums(532, kStartSpread);
    // The first element spells out std::pair because the list's element type is deduced from it;
    // the bare braces after it could not supply one.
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
    // The two refused spreads do not even raise the counter, unlike a computation that starts and
    // then fails, which is counted.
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

    // The start values lie outside the range of the densities, so the first column replaces both.
    // The strict comparisons keep the leftmost column of a tie.
    double hi = -1, lo = 1e9, sum = 0;
    int at_hi = -1, at_lo = -1;
    for (int g = 0; g < 532; ++g) {
        const double d = montecarlo::derived_value(0, g, kStartSpread);
        sum += d;
        if (d > hi) hi = d, at_hi = g;
        if (d < lo) lo = d, at_lo = g;
    }
    EXPECT_EQ(at_hi, 366);
    // The tolerance is half a unit in the fourth decimal place, the precision of the published
    // figure.
    EXPECT_NEAR(hi, 1.9496, 5e-5);
    EXPECT_EQ(at_lo, 268);
    EXPECT_NEAR(lo, 0.0416, 5e-5);
    EXPECT_NEAR(montecarlo::derived_value(0, 0, kStartSpread), 0.3226, 5e-5);
    // Neighbouring columns are 1 / 531 apart, so this sum approximates the integral of the
    // density. The end columns count in full instead of by half, which for 0.3226 at the left adds
    // about 0.0003, within the tolerance.
    EXPECT_NEAR(sum / 531, 1.0, 1e-3) << "the estimate keeps its mass at the ends";
    // The extended samples are symmetric about 0 and about 1. At an end, each sample and its
    // mirror image have equal weight and opposite distance, so terms odd in the distance cancel,
    // up to rounding.
    for (int type : {1, 3})
        for (int g : {0, 531})
            EXPECT_NEAR(montecarlo::derived_value(type, g, kStartSpread), 0.0, 1e-8)
                << "type " << type << " at column " << g << ": reflections balance the ends";
}

TEST_F(Derived, DensityIsDrawnFromZeroToTheTopWithItsSpreadBar) {
    montecarlo::run_monte_carlo(1000, 0, kStartSpread);
    // Clearing starts a new record of curves, so the density plotted next is the only entry.
    canvas::clear_plot(picture);
    montecarlo::plot_derived(0, kStartSpread);
    EXPECT_EQ(picture.pixel_at(366, 0), kFuchsia) << "the maximum touches the top row";
    ASSERT_EQ(picture.curves().size(), std::size_t{1});
    const canvas::Curve& density = picture.curves()[0];
    EXPECT_EQ(density.name, "density");
    ASSERT_EQ(density.points.size(), std::size_t{532});
    for (int g : {0, 268, 366, 531}) {
        const canvas::CurvePoint& p = density.points[g];
        // The quotient is formed in long double and then rounded to double, because the comparison
        // is exact and a division in double could differ in the last bit.
        EXPECT_EQ(p.x, static_cast<double>(static_cast<long double>(g) / 531)) << "column " << g;
        EXPECT_EQ(p.value, montecarlo::derived_value(0, g, kStartSpread)) << "column " << g;
        EXPECT_EQ(p.column, g);
    }
    EXPECT_NEAR(density.points[366].value, 1.9496, 5e-5) << "the published maximum";
    EXPECT_EQ(density.points[366].row, 0);
    // The bar is 10 pixels long, the spread times 532, from column 260 to 270 on row 142. Its end
    // strokes reach 4 rows up and down, 138 to 146. Both loops go beyond these limits to show that
    // the bar stops there.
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
        // Without this, the pixels of the previous type would be included in the colour counts.
        canvas::clear_plot(picture);
        montecarlo::plot_derived(type, kStartSpread);
        const int yellow = count(kYellow);
        if (type == 2)
            EXPECT_EQ(yellow, 0) << "the running spread stays positive";
        else
            EXPECT_GT(yellow, 400) << "type " << type;
        // Types 1 to 4 are drawn in the palette entries 7 to 10.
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
    // Only one set of sums is kept. The first plot at the other spread replaces it and the next
    // four reuse it, so five plots add one computation, and returning to the old spread costs
    // another.
    for (int type = 0; type < 5; ++type)
        montecarlo::plot_derived(type, other);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 2);
    montecarlo::plot_derived(0, kStartSpread);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 3) << "back to the run's spread";
    // The run computes sums for its own spread, the fourth computation, and the plot at the start
    // spread then needs the fifth.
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
    // The run made the first computation and the failed call the second, as the counter includes
    // attempts that fail. The plot reuses the kept sums and adds none.
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 2) << "only the failed computation added";
}

// Sums belong to the samples they were computed over: another store at the
// same spread is summed anew, not read through the last run's sums.
TEST_F(Derived, ANewStoreGetsSumsOfItsOwn) {
    montecarlo::run_monte_carlo(1000, 0, kStartSpread);
    std::vector<TSample> far_right{TSample{}};
    // The samples fill 0.9001 to 0.91. Column 266 stands near 0.501, some 21 spreads away and far
    // past the cutoff of about 6.4, so its sum is exactly 0. Column 478 stands near 0.9002, inside
    // the cluster.
    for (int i = 1; i <= 100; ++i)
        far_right.push_back({0.9 + i * 1e-4, i});
    montecarlo::replace_store(far_right);
    montecarlo::plot_derived(0, kStartSpread);
    // The spread is the same as the run's, so only the change of store can have caused the second
    // computation.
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
                      // The loop ends at the first column that raises the error. Such a column has
                      // a total weight of 0, which leaves the mean and the spread as 0 / 0.
                      for (int g = 0; g < 532; ++g)
                          montecarlo::derived_value(type, g, smallest);
                  }),
                  "Invalid floating point operation")
            << "type " << type;
    for (int type : {0, 3, 4})
        for (int g = 0; g < 532; ++g)
            ASSERT_TRUE(std::isfinite(montecarlo::derived_value(type, g, smallest)));
    // Column 264 lies in the gap: its weight underflows to exactly 0, which is a valid density
    // although it admits no mean.
    EXPECT_EQ(montecarlo::derived_value(0, 264, smallest), 0.0);
}

}  // namespace
