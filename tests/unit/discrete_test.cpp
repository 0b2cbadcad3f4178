#include "numerics/discrete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/testing.h"
#include "support/pictures.h"

namespace {

using canvas::Colour;
using canvas::Picture;

constexpr int W = 532;
constexpr int H = 286;
constexpr Colour kRed = canvas::rgb(255, 0, 0);
constexpr Colour kGreen = canvas::rgb(0, 128, 0);
constexpr Colour kGray = canvas::rgb(128, 128, 128);
constexpr Colour kFuchsia = canvas::rgb(255, 0, 255);
constexpr Colour kWhite = canvas::kWhite;

// A track-bar position as the handler passes it: p / W, divided in extended.
double fraction(int pixels) { return static_cast<long double>(pixels) / W; }

std::string join(const std::vector<int>& v) {
    std::string s;
    for (int x : v)
        s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
}

// One value of a curve, at x alone.
double value_at(discrete::TCurveFunc f, double x) {
    double v = 0;
    f(std::span(&x, 1), std::span(&v, 1));
    return v;
}

class Discrete : public ::testing::Test {
  protected:
    void SetUp() override { discrete::reset(); }

    std::vector<Colour> pixels() const { return test_support::pixels_of(picture); }

    int count(Colour c) const { return test_support::count_of(picture, c); }

    // Columns whose bottom pixel is gray.
    std::vector<int> tick_columns() const {
        std::vector<int> columns;
        for (int x = 0; x < W; ++x)
            if (picture.pixel_at(x, H - 1) == kGray) columns.push_back(x);
        return columns;
    }

    // Rows of the vertices of the last curve drawn, from the picture's record.
    std::vector<int> drawn_rows() const {
        std::vector<int> rows;
        for (const canvas::CurvePoint& p : picture.curves().back().points)
            rows.push_back(p.row);
        return rows;
    }

    canvas::Picture picture{532, 286};
};

TEST_F(Discrete, SetUpReplacesZerosAndSizesTheFourierTable) {
    struct Case {
        const char* name;
        int count, spread, distance;  // spread and distance in pixels
        int n;
        double d;
        int terms;  // -1: not checked
    };
    // One module state through all rows: the table is resized from row to row.
    const Case cases[] = {
        {"default comb", 0, 100, 300, 1, fraction(300), 3},
        {"narrow teeth far apart", 0, 1, 500, 1, fraction(500), 512},
        {"wide spread, dense teeth", 0, 300, 1, 1, fraction(1), 0},
        {"stop density, count 100", 100, 100, 0, 100, 5.32, -1},
        {"nothing chosen: count 0, distance 0", 0, 100, 0, 1, 532.0, -1},
        {"default comb again", 0, 100, 300, 1, fraction(300), 3},
    };
    for (const Case& c : cases) {
        discrete::discrete_setup(c.count, picture, fraction(c.spread),
                                 c.distance ? fraction(c.distance) : 0.0);
        EXPECT_EQ(discrete::samples_count(), c.n) << c.name;
        EXPECT_EQ(discrete::sample_distance(), c.d) << c.name;
        EXPECT_EQ(discrete::spread(), fraction(c.spread)) << c.name;
        if (c.terms >= 0) {
            EXPECT_EQ(discrete::fourier_terms(), c.terms) << c.name;
        }
        EXPECT_EQ(discrete::fourier_coefficients().size(),
                  static_cast<std::size_t>(discrete::fourier_terms() + 1))
            << c.name;
    }
    EXPECT_NEAR(discrete::cutoff(), 6.43789807886804, 1e-14);
    EXPECT_NEAR(discrete::angular_frequency(), 11.1422, 1e-4);
}

TEST_F(Discrete, LastFourierCoefficientIsAboutTheCutoffWeight) {
    discrete::discrete_setup(0, picture, fraction(1), fraction(500));
    const auto a = discrete::fourier_coefficients();
    ASSERT_EQ(a.size(), 513u);
    EXPECT_LT(a[1], 1.0);
    EXPECT_TRUE(std::is_sorted(a.begin() + 1, a.end(), std::greater<>()));
    EXPECT_GT(a[512], 1e-10);
    EXPECT_LT(a[512], 1e-8);
}

// With a distance of 0 the picture width is split into n intervals; for n = 1
// and the narrowest spread the table holds about 290 000 terms.
TEST_F(Discrete, StopDensitySetUpWithOneIntervalHasTheLongestTable) {
    discrete::discrete_setup(1, picture, fraction(1), 0.0);
    EXPECT_EQ(discrete::sample_distance(), 532.0);
    EXPECT_NEAR(discrete::fourier_terms(), 290'000, 10'000);
}

// N + 1 < 0 is a negative table length. It is checked before the table is
// touched, so the previous table stays; N = -1 (an empty table) is allowed.
// A failed set-up keeps the last one whole: the table, its length and the
// parameters the plots read.
TEST_F(Discrete, NegativeCountGivesRangeCheckErrorExactlyWhenTheLengthIsNegative) {
    struct Case {
        int count;
        int terms;  // N = Round(c W^2 / (2 pi n 100)); a negative N + 1 fails
    };
    const Case cases[] = {
        {-1, -2900}, {-10, -290}, {-1933, -2}, {-1934, -1}, {-2000, -1}, {INT_MIN, 0},
    };
    for (const Case& c : cases) {
        discrete::discrete_setup(0, picture, fraction(100), fraction(300));  // a table of 4
        const bool fails = c.terms + 1 < 0;
        try {
            discrete::discrete_setup(c.count, picture, fraction(100), 0.0);
            EXPECT_FALSE(fails) << "count " << c.count << " passed";
            EXPECT_EQ(discrete::fourier_terms(), c.terms) << "count " << c.count;
            EXPECT_EQ(discrete::samples_count(), c.count);
        } catch (const numerics::ActionError& e) {
            EXPECT_TRUE(fails) << "count " << c.count << ": " << e.what();
            EXPECT_STREQ(e.what(), "Range check error");
            EXPECT_EQ(discrete::fourier_terms(), 3) << "count " << c.count;
            EXPECT_EQ(discrete::samples_count(), 1) << "count " << c.count;
            EXPECT_EQ(discrete::sample_distance(), fraction(300)) << "count " << c.count;
        }
        EXPECT_EQ(discrete::fourier_coefficients().size(),
                  static_cast<std::size_t>(discrete::fourier_terms() + 1));
    }
}

// A table or a row of stops beyond the memory budget is refused before
// anything is drawn or changed.
TEST_F(Discrete, WorkBeyondTheMemoryBudgetChangesNothing) {
    discrete::discrete_setup(10, picture, fraction(100), 0.0);
    discrete::plot_stop_density(1, 3);
    const std::vector<Colour> before = pixels();
    numerics::set_memory_budget(1 << 20);
    // 290 000 coefficients: n = 1 and the smallest spread.
    EXPECT_THROW(discrete::discrete_setup(1, picture, fraction(1), 0.0), std::bad_alloc);
    EXPECT_EQ(discrete::samples_count(), 10);
    EXPECT_EQ(discrete::spread(), fraction(100));
    discrete::discrete_setup(1'000'000, picture, fraction(100), 0.0);
    EXPECT_THROW(discrete::plot_stop_density(0, 3), std::bad_alloc) << "a million stops";
    numerics::set_memory_budget(0);
    EXPECT_EQ(discrete::density_type(), 1);
    EXPECT_EQ(pixels(), before);
}

// Without a drawable set-up the module has no target and draws nothing;
// neither does a comb whose distance a negative count has made negative.
TEST_F(Discrete, SetUpsTheWindowNeverPassesDrawNothing) {
    Picture none(0, 0);
    const struct {
        Picture* image;
        int count;
        double spread, distance;
    } setups[] = {
        {&none, 0, fraction(100), fraction(300)},
        {&picture, 0, 0.0, fraction(300)},
        {&picture, 0, -fraction(1), fraction(300)},
        {&picture, 0, NAN, fraction(300)},
        {&picture, 0, INFINITY, fraction(300)},
        {&picture, 0, 0x1p-101, fraction(300)},
        {&picture, 0, 0x1p101, fraction(300)},
        {&picture, 0, fraction(100), -fraction(1)},
        {&picture, 0, fraction(100), NAN},
        {&picture, 0, fraction(100), INFINITY},
        {&picture, 0, fraction(100), DBL_TRUE_MIN},
        {&picture, 0, fraction(100), 0x1p101},
        {&picture, -2000, fraction(300), fraction(300)},
    };
    for (const auto& s : setups) {
        discrete::discrete_setup(s.count, *s.image, s.spread, s.distance);
        for (int item : {0, 1})
            discrete::plot_comb(item);
        if (s.count == 0)
            for (int type : {0, 1, 2})
                discrete::plot_stop_density(type, 3);
        EXPECT_FALSE(picture.has_bitmap())
            << "count " << s.count << ", spread " << s.spread << ", distance " << s.distance;
    }
    discrete::discrete_setup(10, picture, fraction(100), 0.0);
    discrete::plot_stop_density(3, 3);
    discrete::plot_stop_density(-1, 3);
    EXPECT_FALSE(picture.has_bitmap()) << "another density type";
}

// A spread far below a pixel asks for more Fourier terms than an Integer
// counts, a distance far below a pixel or a spread far beyond the picture
// for teeth beyond the Integer range: out of range as a negative length is.
TEST_F(Discrete, TablesAndTeethBeyondTheIntegerRangeAreRangeCheckErrors) {
    const struct {
        double spread, distance;
        int item;  // -1: the set-up fails
    } cases[] = {{1e-7, 0.0, -1},
                 {0x1p-100, 0.0, -1},
                 {fraction(100), 0x1p-100, 0},
                 {0x1p100, fraction(300), 0}};
    for (const auto& c : cases) {
        try {
            discrete::discrete_setup(1, picture, c.spread, c.distance);
            ASSERT_GE(c.item, 0) << "spread " << c.spread << ": the set-up passed";
            discrete::plot_comb(c.item);
            ADD_FAILURE() << "spread " << c.spread << ", distance " << c.distance << " passed";
        } catch (const numerics::ActionError& e) {
            EXPECT_STREQ(e.what(), "Range check error");
        }
    }
}

TEST_F(Discrete, DefaultCombPeaksAtTheTeethAndIsLowestHalfWayBetween) {
    discrete::discrete_setup(0, picture, fraction(100), fraction(300));
    discrete::plot_comb(0);
    const auto rows = drawn_rows();
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[300], 0);
    EXPECT_EQ(rows[150], 104);
    EXPECT_EQ(*std::max_element(rows.begin(), rows.end()), 104);
    EXPECT_EQ(picture.pixel_at(0, 0), kRed);
    EXPECT_EQ(picture.pixel_at(300, 0), kRed);
    EXPECT_EQ(picture.pixel_at(150, 104), kRed);
    EXPECT_EQ(count(kRed) + count(kWhite), W * H);
}

// The series is the comb's own, cut after N terms: after scaling both draw
// the same pixels, the comb in red and the series in green.
TEST_F(Discrete, CombAndItsSeriesDrawTheSamePolyline) {
    const std::pair<int, int> cases[] = {{100, 300}, {1, 500}, {300, 1}, {37, 123}, {5, 20}};
    for (const auto& [spread, distance] : cases) {
        discrete::discrete_setup(0, picture, fraction(spread), fraction(distance));
        discrete::plot_comb(0);
        std::vector<Colour> comb = pixels();
        discrete::plot_comb(1);
        std::vector<Colour> series = pixels();
        std::replace(comb.begin(), comb.end(), kRed, kGreen);
        EXPECT_EQ(comb, series) << "spread " << spread << ", distance " << distance;
        EXPECT_EQ(count(kGreen) + count(kWhite), W * H);
        EXPECT_EQ(picture.pen_colour(), kGreen);
    }
}

TEST_F(Discrete, NarrowTeethLeaveTheLineBelowThePictureBetweenThem) {
    discrete::discrete_setup(0, picture, fraction(1), fraction(500));
    for (int item : {0, 1}) {
        discrete::plot_comb(item);
        EXPECT_NE(picture.pixel_at(0, 0), kWhite) << "item " << item;
        for (int x = 10; x < 490; ++x)
            for (int y = 0; y < H; ++y)
                ASSERT_EQ(picture.pixel_at(x, y), kWhite)
                    << "item " << item << " at " << x << "," << y;
    }
}

TEST_F(Discrete, SeriesWithoutTermsIsFlatOnTheTopRow) {
    discrete::discrete_setup(0, picture, fraction(300), fraction(1));
    ASSERT_EQ(discrete::fourier_terms(), 0);
    EXPECT_EQ(value_at(discrete::comb_fourier_series, 0.3), 532.0);  // 1/d
    discrete::plot_comb(1);
    for (int x = 0; x < W; ++x)
        ASSERT_EQ(picture.pixel_at(x, 0), kGreen) << x;
    EXPECT_EQ(count(kGreen), W);
}

TEST_F(Discrete, PlotCombWithAnotherItemLeavesThePictureAlone) {
    discrete::discrete_setup(0, picture, fraction(100), fraction(300));
    picture.set_pixel(7, 7, kRed);
    const auto before = pixels();
    for (int item : {-1, 2, 4})
        discrete::plot_comb(item);
    EXPECT_EQ(pixels(), before);
}

TEST_F(Discrete, StopPositions) {
    struct Case {
        const char* name;
        int type, count;
        long long i;
        double position;
    };
    const Case cases[] = {
        {"linear, first stop", 0, 100, 0, 0.0},
        {"linear, last stop", 0, 100, 100, 1.0},
        {"linear, n = 1", 0, 1, 1, 1.0},
        {"Cauchy, left sentinel", 1, 100, 0, -1e9},
        {"Cauchy, right sentinel", 1, 100, 100, 1e9},
        {"Cauchy, median", 1, 2, 1, 0.5},
        {"guitar, nut", 2, 0, 0, 0.0},
        {"guitar, octave", 2, 0, 12, 2.0 / 3},
        // (1 - 1/4) * 4/3 in doubles is 1 - 2^-54, a tie that rounds to even.
        {"guitar, two octaves", 2, 0, 24, 1.0},
    };
    for (const Case& c : cases) {
        discrete::discrete_setup(c.count, picture, fraction(100), 0.0);
        discrete::plot_stop_density(c.type, 0);
        EXPECT_EQ(discrete::stop_position(c.i), c.position) << c.name;
    }
}

// The spin edit has no upper bound: from 2^28 on, 8n + 1 no longer fits in
// 32 bits, and a wrapped value would give the root of a negative number.
TEST_F(Discrete, LinearStopsOfTheLargestCountsStayInPlace) {
    for (int n : {268'435'456, INT_MAX}) {
        discrete::discrete_setup(n, picture, fraction(100), 0.0);  // linear after reset
        EXPECT_EQ(discrete::stop_position(n), 1.0) << n;
        // k(m) grows as the root of 2m, so a quarter of the count is half way.
        EXPECT_EQ(canvas::pixel(discrete::stop_position(n / 4) * static_cast<long double>(W)),
                  W / 2)
            << n;
    }
}

TEST_F(Discrete, TickColumns) {
    struct Case {
        const char* name;
        int type, count;
        std::size_t ticks;
        std::vector<int> first, last;
    };
    const Case cases[] = {
        {"linear, n = 100", 0, 100, 100, {0, 39, 61, 78, 92, 105}, {521, 524, 526, 529}},
        {"Cauchy, n = 100", 1, 100, 83, {4, 32, 55, 74}, {458, 477, 500, 528}},
        {"guitar, count 0", 2, 0, 24, {0, 40, 77, 113, 146, 178}, {486, 498, 510, 521}},
        {"guitar, count 100", 2, 100, 24, {0, 40, 77}, {510, 521}},
        {"Cauchy, n = 2", 1, 2, 1, {266}, {266}},
        {"linear, n = 1", 0, 1, 1, {0}, {0}},
        {"linear, count 0", 0, 0, 1, {0}, {0}},
        {"Cauchy, n = 1: sentinels only", 1, 1, 0, {}, {}},
        {"linear, negative count past the set-up", 0, -2000, 0, {}, {}},
    };
    for (const Case& c : cases) {
        discrete::discrete_setup(c.count, picture, fraction(100), 0.0);
        picture.set_pixel(9, 9, kRed);  // drawing starts with a cleared picture
        discrete::plot_stop_density(c.type, 0);
        const auto columns = tick_columns();
        EXPECT_EQ(columns.size(), c.ticks) << c.name << ": " << join(columns);
        const std::vector<int> first(columns.begin(),
                                     columns.begin() + std::min(columns.size(), c.first.size()));
        const std::vector<int> last(columns.end() - std::min(columns.size(), c.last.size()),
                                    columns.end());
        EXPECT_EQ(join(first), join(c.first)) << c.name;
        EXPECT_EQ(join(last), join(c.last)) << c.name;
        // Each tick covers the six bottom rows and nothing else is drawn.
        for (int x : columns)
            EXPECT_EQ(picture.pixel_at(x, H - 6), kGray) << c.name << ", column " << x;
        EXPECT_EQ(count(kGray), static_cast<int>(6 * columns.size())) << c.name;
        EXPECT_EQ(count(kGray) + count(kWhite), W * H) << c.name;
    }
}

TEST_F(Discrete, GuitarAlwaysHas24Stops) {
    discrete::discrete_setup(0, picture, fraction(100), 0.0);
    discrete::plot_stop_density(2, 0);
    EXPECT_EQ(discrete::samples_count(), 24);
    EXPECT_EQ(discrete::sample_distance(), 532.0);  // the set-up worked with 1
    EXPECT_EQ(discrete::density_type(), 2);
}

// The grid maximum stops at x = 531/532: a curve that still rises at x = 1
// ends above row 0, clipped.
TEST_F(Discrete, ExactDensityPolylines) {
    struct Case {
        const char* name;
        int type, count;
        int first, middle, last;  // rows of columns 0, 266, 532
    };
    const Case cases[] = {
        {"linear", 0, 100, 286, 143, -1},
        {"Cauchy", 1, 100, 264, 0, 264},
        {"guitar", 2, 0, 214, 171, -2},
    };
    for (const Case& c : cases) {
        discrete::discrete_setup(c.count, picture, fraction(100), 0.0);
        discrete::plot_stop_density(c.type, 1);
        const auto rows = drawn_rows();
        EXPECT_EQ(rows[0], c.first) << c.name;
        EXPECT_EQ(rows[266], c.middle) << c.name;
        EXPECT_EQ(rows[W], c.last) << c.name;
    }
}

// plot_scaled draws the polyline of those rows in the given colour, the
// vertices off the picture included, and leaves the pen on the last one.
// plot_scaled records the curve's values at x = i / W and draws the polyline
// of its vertices in the given colour, those off the picture included, and
// leaves the pen on the last one.
TEST_F(Discrete, PlotScaledDrawsThePolylineItRecords) {
    discrete::discrete_setup(100, picture, fraction(100), 0.0);
    discrete::plot_stop_density(0, 0);
    discrete::plot_scaled(discrete::exact_stop_density, 6, true, "exact");

    ASSERT_EQ(picture.curves().size(), std::size_t{1}) << "the clear started a new record";
    const canvas::Curve& curve = picture.curves()[0];
    EXPECT_EQ(curve.name, "exact");
    EXPECT_EQ(curve.colour, 6);
    ASSERT_EQ(curve.points.size(), std::size_t{W + 1});
    for (int i : {0, 1, 266, 531, W}) {
        const canvas::CurvePoint& p = curve.points[i];
        EXPECT_EQ(p.x, fraction(i)) << "column " << i;
        EXPECT_EQ(p.value, value_at(discrete::exact_stop_density, p.x)) << "column " << i;
        EXPECT_EQ(p.column, i);
    }
    const auto rows = drawn_rows();
    EXPECT_EQ(rows[266], 143);
    ASSERT_EQ(rows[W], -1);
    Picture expected{W, H};
    expected.set_pen_colour(kFuchsia);
    expected.move_to(0, rows[0]);
    for (int i = 1; i <= W; ++i)
        expected.line_to(i, rows[i]);
    EXPECT_TRUE(std::equal(picture.bits(), picture.bits() + W * H, expected.bits()));
    EXPECT_EQ(picture.pen_colour(), kFuchsia);
    EXPECT_EQ(picture.pen_x(), W);
    EXPECT_EQ(picture.pen_y(), -1);
}

TEST_F(Discrete, ExactCauchyDensityIsSymmetricWithItsPeakInTheMiddle) {
    discrete::discrete_setup(100, picture, fraction(100), 0.0);
    discrete::plot_stop_density(1, 1);
    const auto rows = drawn_rows();
    for (int x = 0; x <= W; ++x)
        ASSERT_EQ(rows[x], rows[W - x]) << "column " << x;
    // Rising all the way from the left edge to the peak at column 266.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.begin() + 267, std::greater<>()));
    EXPECT_EQ(rows[266], 0);
}

// The ticks are repainted before the curves are computed, then once more
// after them; mode 0 stops after the first repaint.
TEST_F(Discrete, StopDensityRepaintsTheTicksAtOnceAndTheCurvesAfter) {
    std::vector<std::vector<Colour>> shown;
    picture.set_repaint_hook([&] { shown.push_back(pixels()); });
    discrete::discrete_setup(100, picture, fraction(100), 0.0);

    discrete::plot_stop_density(0, 0);
    ASSERT_EQ(shown.size(), 1u);
    const auto ticks_only = shown[0];

    shown.clear();
    discrete::plot_stop_density(0, 3);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], ticks_only);
    EXPECT_EQ(shown[1], pixels());
    EXPECT_GT(count(kFuchsia), 0);
    EXPECT_GT(count(kGray), 6 * 100);
}

// A stop exactly c sigma away counts, on either side of x; one ulp further
// it does not. With sigma = 2^-10, x = +-c sigma is exact, and the nut of
// the guitar (stop 0, at 0) is the only stop within reach.
TEST_F(Discrete, SensedDensityKeepsAStopAtExactlyTheCutoff) {
    const double sigma = std::ldexp(1.0, -10);
    discrete::discrete_setup(0, picture, sigma, 0.0);
    discrete::plot_stop_density(2, 0);
    const double reach = discrete::cutoff() * sigma;
    for (double side : {1.0, -1.0}) {
        const double x = side * reach;
        EXPECT_GT(value_at(discrete::sensed_stop_density, x), 0) << "x = " << x;
        const double beyond = std::nextafter(x, side * 1.0);
        EXPECT_EQ(value_at(discrete::sensed_stop_density, beyond), 0) << "x = " << beyond;
    }
}

// With only the two sentinels the sensed density is 0 everywhere: the scale
// H / 0 fails after the ticks, the first repaint and the exact curve.
TEST_F(Discrete, CauchyWithOneIntervalFailsWithDivisionByZero) {
    int repaints = 0;
    picture.set_repaint_hook([&] { ++repaints; });
    for (int count_passed : {0, 1, -2000}) {
        repaints = 0;
        discrete::discrete_setup(count_passed, picture, fraction(100), 0.0);
        try {
            discrete::plot_stop_density(1, 3);
            ADD_FAILURE() << "count " << count_passed << ": no error";
        } catch (const numerics::ActionError& e) {
            EXPECT_STREQ(e.what(), "Floating point division by zero");
        }
        EXPECT_EQ(repaints, 1) << "count " << count_passed;
        EXPECT_GT(count(kFuchsia), 0) << "count " << count_passed;
        EXPECT_EQ(count(kFuchsia) + count(kWhite), W * H) << "count " << count_passed;
    }
}

}  // namespace
