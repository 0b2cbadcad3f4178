/*
 * Checks the plots of exact and sensed curves, both by the pixels they paint and by the numbers
 * they record on the picture. The plotting functions draw into a target kept between calls, so the
 * fixture resets that state and registers its own 532 x 286 picture before a test plots anything.
 * Expected pixels are worked out from the curves' formulas and the picture's scale, so a change in
 * rounding, scaling or drawing order shows up as a moved run or a wrong colour. The electron tests
 * add a helper that hands back finished plots for comparison, and the numeric tables behind the
 * curves are tested directly.
 */
#include "numerics/continuous.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "canvas/plot.h"
#include "numerics/testing.h"
#include "support/pictures.h"

namespace {

using canvas::Colour;
using canvas::Picture;

// In the electron plots red is the asymptotic curve, green the sensed one and black the exact one
// and the tick marks. Pixels are compared for equality, so a blended shade would match none of
// them.
constexpr Colour kRed = canvas::rgb(255, 0, 0);
constexpr Colour kGreen = canvas::rgb(0, 128, 0);
constexpr Colour kBlack = canvas::kBlack;
constexpr Colour kWhite = canvas::kWhite;

// The painted pixels of one column (or row) as runs, e.g. "23-24" or "6,279".
std::string painted_runs(const Picture& p, bool column, int index) {
    const int length = column ? p.height() : p.width();
    std::string runs;
    // The header has no increment: the body moves i on by one over a white pixel, or past the
    // whole run over a painted one.
    for (int i = 0; i < length;) {
        const auto painted = [&](int j) {
            return (column ? p.pixel_at(index, j) : p.pixel_at(j, index)) != kWhite;
        };
        if (!painted(i)) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < length && painted(last + 1))
            ++last;
        if (!runs.empty()) runs += ',';
        runs += std::to_string(i);
        if (last > i) runs += '-' + std::to_string(last);
        // Pixel last + 1 is white or past the end, so two runs never touch. Pixels 6 and 279 alone
        // give "6,279"; 23 and 24 give "23-24".
        i = last + 1;
    }
    return runs;
}

using test_support::count_of;
using test_support::pixels_of;

class Continuous : public ::testing::Test {
  protected:
    void SetUp() override {
        // Some tests leave a local picture as the target, so the reset has to come first and the
        // fixture's picture is registered after it.
        continuous::reset();
        continuous::cont_set_target(picture);
    }

    canvas::Picture picture{532, 286};
};

// 532 x 286 pixels, sigma = position / 532. The centre x = 0 lies on the tie
// 265.5, column 266.
TEST_F(Continuous, CurvesCrossTheirKnownPixels) {
    enum Line { Column, Row };
    struct Case {
        const char* name;
        int type, position;
        Line line;
        int index;
        const char* painted;
    };
    // Value 0 lies on row 261 and value 1 on row 24, about 237 rows apart. The sensed parabola at
    // x = 0 is (2 * 50 / 532)^2 = 0.0353, some 8 rows up, hence 253; the sensed broken line's 0.15
    // is some 36 rows up, hence 226. The delta curves have a zero line of their own, which moves
    // with the spread: row 285 at position 1, 279 at 50 and 258 at 250.
    const Case cases[] = {
        {"parabola, vertex", 1, 50, Column, 266, "261"},
        {"parabola, x = 0.5 at y = 1", 1, 50, Column, 531, "24"},
        {"parabola, x = -0.5 at y = 1", 1, 50, Column, 0, "23-24"},
        {"sensed parabola, (2 sigma)^2 at x = 0", 2, 50, Column, 266, "253"},
        {"sensed parabola, x = 0.5, reached from row 25", 2, 50, Column, 531, "15-16"},
        {"sensed broken line, 4 sigma / sqrt(2 pi) at x = 0", 4, 50, Column, 266, "226"},
        {"sensed broken line, x = 0.5", 4, 50, Column, 531, "24"},
        {"step, 0 up to and at x = 0", 5, 50, Row, 261, "0-266"},
        {"step, rise at the centre", 5, 50, Column, 266, "238-261"},
        {"step, 1 from x = 0.01", 5, 50, Row, 24, "271-531"},
        {"sensed step, 0.50000015 at x = 0", 6, 50, Column, 266, "142"},
        {"delta, spike on the centre column", 7, 50, Column, 266, "0-279"},
        {"delta, zero line", 7, 50, Row, 279, "0-531"},
        {"delta, beside the spike", 7, 50, Column, 265, "279"},
        {"sensed delta, peak", 8, 50, Column, 266, "6"},
        {"sensed delta, tail on the zero line", 8, 50, Column, 0, "279"},
        {"delta at position 1, zero line on the bottom row", 7, 1, Row, 285, "0-531"},
        {"delta at position 1, spike", 7, 1, Column, 266, "0-285"},
        {"delta at position 250, zero line", 7, 250, Row, 258, "0-531"},
    };
    for (const Case& c : cases) {
        // Plotting draws over what is there, so without this the runs of one case would include
        // the curves before it.
        picture.fill_rect(0, 0, 532, 286);
        continuous::plot_continuous(c.type, c.position / 532.0);
        EXPECT_EQ(painted_runs(picture, c.line == Column, c.index), c.painted) << c.name;
        // Odd types are the exact curves, in black; even types are their sensed versions, in
        // green.
        const Colour colour = c.type % 2 == 1 ? kBlack : kGreen;
        EXPECT_EQ(count_of(picture, colour) + count_of(picture, kWhite), 532 * 286)
            << c.name << ": another colour than the type's";
    }
}

TEST_F(Continuous, ArgumentsTheWindowNeverPassesDrawNothing) {
    // Types on both sides of 1 to 8, then valid types with a spread that is zero, negative, not a
    // number or infinite.
    for (const auto& [type, sigma] :
         {std::pair{0, 0.1}, {9, 0.1}, {-7, 0.1}, {8, 0.0}, {2, -0.1}, {4, NAN}, {6, INFINITY}})
        continuous::plot_continuous(type, sigma);
    EXPECT_FALSE(picture.has_bitmap());
    continuous::reset();  // no target
    continuous::plot_continuous(1, 0.1);
    continuous::plot_electron(true, true);
    Picture none(0, 0);
    continuous::cont_set_target(none);
    continuous::plot_continuous(1, 0.1);
    continuous::plot_electron(true, true);
    // The fixture's picture stopped being the target at the reset, so the later calls must not
    // have reached it either.
    EXPECT_FALSE(picture.has_bitmap());
}

// At the ends of the drawable spreads every curve stays finite (canvas::pixel
// would refuse it otherwise); just beyond them nothing is drawn.
TEST_F(Continuous, SpreadsAtTheEndsOfTheDrawableRange) {
    // Powers of two are exact doubles, so the limits are hit without rounding: 2^-101 and 2^101
    // are just outside, 2^-100 and 2^100 still inside.
    for (const double sigma : {0x1p-101, 0x1p101, DBL_TRUE_MIN, DBL_MAX})
        for (int type = 1; type <= 8; ++type)
            continuous::plot_continuous(type, sigma);
    EXPECT_FALSE(picture.has_bitmap());
    for (const double sigma : {0x1p-100, 0x1p100})
        for (int type = 1; type <= 8; ++type)
            continuous::plot_continuous(type, sigma);
    EXPECT_TRUE(picture.has_bitmap());
    EXPECT_GT(count_of(picture, kBlack), 0);
}

TEST_F(Continuous, DrawsOverThePictureAndUsesTheRecordedSize) {
    Picture small(101, 51);
    continuous::cont_set_target(small);
    continuous::plot_continuous(1, 0.1);
    continuous::plot_continuous(2, 0.1);
    EXPECT_EQ(small.pixel_at(50, 46), kBlack) << "the exact parabola stays";
    // With 51 rows one unit is about 42 rows, so 0.04 lies 1.7 rows above the zero at 46, on row
    // 44. Column 50 is the exact middle of 101 columns, with no tie to round.
    EXPECT_EQ(painted_runs(small, true, 50), "44,46") << "x = 0 on column 50: y = 0.04 and 0";
}

// What is drawn is recorded: 201 points from x = -1 to 1, with the value
// and the vertex of each. The sensed step at x = 0 is P(0) of the
// seven-digit approximation, on row 142.
TEST_F(Continuous, RecordsEveryCurveItDraws) {
    canvas::clear_plot(picture);
    continuous::plot_continuous(5, 50.0 / 532);
    continuous::plot_continuous(6, 50.0 / 532);
    ASSERT_EQ(picture.curves().size(), std::size_t{2});
    const canvas::Curve &exact = picture.curves()[0], &sensed = picture.curves()[1];
    EXPECT_EQ(exact.name, "exact");
    EXPECT_EQ(exact.colour, 15);
    EXPECT_EQ(sensed.name, "sensed");
    EXPECT_EQ(sensed.colour, 1);
    // Point i stands at x = -1 + i / 100, so index 100 is the centre and 101 is x = 0.01.
    ASSERT_EQ(sensed.points.size(), std::size_t{201});
    EXPECT_EQ(sensed.points[0].x, -1.0);
    // Points outside the picture are recorded unclipped: 265.5 - 531 = -265.5, a tie that rounds
    // to the even -266.
    EXPECT_EQ(sensed.points[0].column, -266);
    const canvas::CurvePoint& centre = sensed.points[100];
    EXPECT_EQ(centre.x, 0.0);
    // The excess of 1.5e-7 over one half belongs to the approximation. A more accurate function
    // would fail here.
    EXPECT_NEAR(centre.value, 0.50000014990049, 5e-15);
    EXPECT_EQ(std::pair(centre.column, centre.row), std::pair(266, 142));
    EXPECT_EQ(exact.points[101].value, 1.0) << "the step at x = 0.01";
    EXPECT_EQ(std::pair(exact.points[101].column, exact.points[101].row), std::pair(271, 24));
}

TEST(ElectronTable, ExponentialIntegralFromTheFarEnd) {
    const continuous::TElectronTable t = continuous::electron_table();
    EXPECT_NEAR(t[1], 7.64833008296, 5e-11);
    EXPECT_NEAR(t[2], 6.14926729006, 5e-11);
    // The tolerance shrinks with the entry: 5e-11 would let this value be wrong by a third.
    EXPECT_NEAR(t[239], 1.37087e-10, 5e-16);
    EXPECT_EQ(t[240], 0.0);
    EXPECT_EQ(t[0], 0.0) << "unused";
}

class Electron : public Continuous {
  protected:
    // Returns a copy, so a test can hold several plots while the fixture's picture is drawn again.
    Picture drawn(bool exact, bool sensed) {
        picture.set_pen_colour(kRed);
        // The red pen and the stray pixel are left on purpose: if the plot kept either, the tests
        // that allow only black and white would count too few pixels.
        picture.set_pixel(300, 100, kRed);  // cleared by the plot
        continuous::plot_electron(exact, sensed);
        return picture;
    }
};

// r = 0 .. 7 along the bottom, lines from row 285 to 282 (left out); values
// 6 .. 1 along the left edge, where 47.5, 142.5 and 237.5 round to even.
TEST_F(Electron, TickMarksAloneWhenNoCurveIsAskedFor) {
    const Picture p = drawn(false, false);
    // One unit of r is 531 / 8 = 66.375 columns, so r = 3 is 199.1, column 199. One unit of value
    // is 285 / 6 = 47.5 rows.
    for (int x : {0, 66, 133, 199, 266, 332, 398, 465})
        EXPECT_EQ(painted_runs(p, true, x), x == 0 ? "0,48,95,142,190,238,283-285" : "283-285")
            << "column " << x;
    for (int y : {0, 48, 95, 142, 190, 238})
        EXPECT_EQ(painted_runs(p, false, y), "0-4") << "row " << y;
    // The two sets of marks share no pixel, as the lowest left mark is on row 238 and the bottom
    // ones start at 283, so the sizes simply add up.
    EXPECT_EQ(count_of(p, kBlack), 8 * 3 + 6 * 5);
    EXPECT_EQ(count_of(p, kBlack) + count_of(p, kWhite), 532 * 286);
}

// At r = 0 the exact mean would give K = 5.0132565; the table's cut-off at
// c = 6 takes the sensed curve below K / r^2 between r = 4.4 and 4.6.
TEST(ElectronSensed, ValuesAlongTheCurve) {
    const continuous::TElectronTable table = continuous::electron_table();
    struct Case {
        double r, value, tolerance;
    };
    // Each tolerance is half a unit of the last digit given. K / r^2 is 0.2589 at r = 4.4, below
    // the sensed 0.2655, but 0.2369 at r = 4.6, above the sensed 0.2365.
    const Case cases[] = {
        {0.0, 4.93787268611, 5e-12}, {1.0, 3.58784731, 5e-9}, {2.0, 1.59402385, 5e-9},
        {4.0, 0.33427393, 5e-9},     {4.4, 0.26548, 5e-6},    {4.6, 0.23653, 5e-6},
        {7.8, 0.00413404, 5e-9},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(continuous::electron_sensed(table, c.r), c.value, c.tolerance) << "r=" << c.r;
}

// Green where no red lies over it: r = 0, 1, 2; at r = 4 the asymptotic
// curve covers the sensed one.
TEST_F(Electron, SensedCurvePassesItsKnownPoints) {
    const Picture p = drawn(false, true);
    for (auto [x, y] : {std::pair{0, 50}, {66, 115}, {133, 209}, {517, 285}})
        EXPECT_EQ(p.pixel_at(x, y), kGreen) << x << ", " << y;
    // At r = 4 the sensed 0.3343 and the asymptotic 0.3329 both round to row 269, so the colour
    // shows which was drawn last.
    EXPECT_EQ(p.pixel_at(266, 269), kRed);
    EXPECT_EQ(p.pixel_at(518, 285), kWhite) << "the last point, r = 7.8, is not painted";
}

// K (1/r^2 + 1/r^4) is 20.07 at r = 0.8 and 10.03 at r = 1, above the top
// edge; it comes in at r = 1.2, (80, 5), and goes on steeply down.
TEST_F(Electron, AsymptoticCurveEntersAtTheTopEdge) {
    const Picture p = drawn(false, true);
    // The segment from r = 1, at (66, -191), falls 196 rows over 14 columns, so it covers a
    // vertical stretch of column 80 and not a single pixel.
    for (int y = 0; y <= 8; ++y)
        EXPECT_EQ(p.pixel_at(80, y), kRed) << "row " << y;
    EXPECT_EQ(p.pixel_at(80, 9), kWhite);
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 286; ++y)
            ASSERT_NE(p.pixel_at(x, y), kRed) << x << ", " << y;
}

// K / r^2 from r = 1: K = 2 sqrt(2 pi) at (66, 47), 1.2533 at r = 2.
TEST_F(Electron, ExactCurveStartsAtDistanceOne) {
    const Picture p = drawn(true, false);
    EXPECT_EQ(p.pixel_at(66, 47), kBlack);
    EXPECT_EQ(p.pixel_at(133, 225), kBlack);
    // Columns 0 to 4 hold the left tick marks and column 66 the next bottom one, so the columns
    // between must be blank.
    for (int x = 5; x < 66; ++x)
        EXPECT_EQ(painted_runs(p, true, x), "") << "column " << x;
    EXPECT_EQ(count_of(p, kBlack) + count_of(p, kWhite), 532 * 286);
}

TEST_F(Electron, ExactCurveLiesOnTopOfTheSensedAndAsymptoticOnes) {
    const std::vector<Colour> ticks = pixels_of(drawn(false, false));
    const std::vector<Colour> exact = pixels_of(drawn(true, false));
    const std::vector<Colour> sensed = pixels_of(drawn(false, true));
    const std::vector<Colour> both = pixels_of(drawn(true, true));
    int covered = 0;
    for (std::size_t i = 0; i < both.size(); ++i) {
        // Tick marks are black too, so they are taken out to leave the pixels of the curve alone.
        const bool exact_curve = exact[i] == kBlack && ticks[i] == kWhite;
        covered += exact_curve && sensed[i] != kWhite;
        ASSERT_EQ(both[i], exact_curve ? kBlack : sensed[i]) << "pixel " << i;
    }
    // Without shared pixels the comparison above would hold in either drawing order.
    EXPECT_GT(covered, 0) << "the curves share pixels";
}

// The three curves as numbers: r every 1/5, each from its first point.
TEST_F(Electron, RecordsItsCurvesWithTheirFirstPoints) {
    drawn(true, true);
    // The counts follow from the first r: (7.8 - 0.8) / 0.2 + 1 = 36. Row -668 is 285 - 47.5 *
    // 20.07, kept although it is far above the picture.
    const struct {
        const char* name;
        std::size_t points;
        double r, value, tolerance;
        int column, row;
    } curves[] = {
        {"sensed", 40, 0.0, 4.93787268611, 5e-12, 0, 50},
        {"asymptotic", 36, 0.8, 20.0726092, 5e-8, 53, -668},
        {"exact", 35, 1.0, 5.013256549262001, 1e-15, 66, 47},
    };
    ASSERT_EQ(picture.curves().size(), std::size_t{3});
    for (std::size_t i = 0; i < 3; ++i) {
        const canvas::Curve& curve = picture.curves()[i];
        const auto& c = curves[i];
        EXPECT_EQ(curve.name, c.name);
        ASSERT_EQ(curve.points.size(), c.points) << c.name;
        const canvas::CurvePoint& first = curve.points[0];
        EXPECT_EQ(first.x, c.r) << c.name;
        EXPECT_NEAR(first.value, c.value, c.tolerance) << c.name;
        EXPECT_EQ(std::pair(first.column, first.row), std::pair(c.column, c.row)) << c.name;
        EXPECT_NEAR(curve.points.back().x, 7.8, 1e-15) << c.name;
    }
}

TEST(CriticalMassFlow, FromTheTubeWallHeatFlow) {
    // The tolerance is some 35 steps of a double near 215, so even a slightly rounded constant
    // would fail.
    EXPECT_NEAR(continuous::critical_mass_flow(), 215.590476419486, 1e-12);
}

}  // namespace
