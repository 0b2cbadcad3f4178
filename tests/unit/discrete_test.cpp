#include "numerics/discrete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "canvas/plot.h"
#include "numerics/action_error.h"

namespace {

using canvas::Colour;
using canvas::Picture;

constexpr int W = 532;
constexpr int H = 286;
constexpr Colour kRed = canvas::rgb(255, 0, 0);
constexpr Colour kGreen = canvas::rgb(0, 128, 0);
constexpr Colour kFuchsia = canvas::rgb(255, 0, 255);
constexpr Colour kWhite = canvas::kWhite;

// A track-bar position as the handler passes it: p / W, divided in extended.
double fraction(int pixels) { return static_cast<long double>(pixels) / W; }

// The polyline that plot_scaled draws, read off the pen: plot_scaled
// evaluates f(i / W) right after it has drawn vertex i - 1, so the pen
// position at those calls, and at the end, gives every vertex, also the
// ones outside the picture.
struct VertexRecorder {
    static inline numerics::TRealFunc target = nullptr;
    static inline Picture* picture = nullptr;
    static inline std::vector<int> pen_rows;  // pen row at every call

    static long double f(double x) {
        pen_rows.push_back(picture->pen_y());
        return target(x);
    }

    // Rows of the vertices in columns 0 .. W.
    static std::vector<int> rows(numerics::TRealFunc fn, Picture& pic) {
        target = fn;
        picture = &pic;
        pen_rows.clear();
        discrete::plot_scaled(f, 6, true);
        EXPECT_EQ(pic.pen_colour(), kFuchsia);
        EXPECT_EQ(pen_rows.size(), std::size_t{2 * W + 1});
        EXPECT_EQ(pic.pen_x(), W);
        // The last W calls are the polyline's, each made at the previous vertex.
        std::vector<int> r(pen_rows.end() - W, pen_rows.end());
        r.push_back(pic.pen_y());
        return r;
    }
};

class Discrete : public ::testing::Test {
  protected:
    void SetUp() override {
        discrete::reset();
        canvas::set_plot_picture(&picture);
    }
    void TearDown() override { canvas::set_plot_picture(nullptr); }

    std::vector<Colour> pixels() const { return {picture.bits(), picture.bits() + W * H}; }

    int count(Colour c) const {
        const auto p = pixels();
        return static_cast<int>(std::count(p.begin(), p.end(), c));
    }

    Picture picture{W, H};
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
TEST_F(Discrete, NegativeCountGivesRangeCheckErrorExactlyWhenTheLengthIsNegative) {
    struct Case {
        int count;
        int terms;
        bool fails;
    };
    const Case cases[] = {
        {-1, -2900, true},  {-10, -290, true},  {-1933, -2, true},
        {-1934, -1, false}, {-2000, -1, false}, {INT_MIN, 0, false},
    };
    for (const Case& c : cases) {
        discrete::discrete_setup(0, picture, fraction(100), fraction(300));  // a table of 4
        try {
            discrete::discrete_setup(c.count, picture, fraction(100), 0.0);
            EXPECT_FALSE(c.fails) << "count " << c.count << " passed";
            EXPECT_EQ(discrete::fourier_coefficients().size(),
                      static_cast<std::size_t>(c.terms + 1));
        } catch (const numerics::ActionError& e) {
            EXPECT_TRUE(c.fails) << "count " << c.count << ": " << e.what();
            EXPECT_STREQ(e.what(), "Range check error");
            EXPECT_EQ(discrete::fourier_coefficients().size(), 4u) << "count " << c.count;
        }
        EXPECT_EQ(discrete::fourier_terms(), c.terms) << "count " << c.count;
    }
}

TEST_F(Discrete, DefaultCombPeaksAtTheTeethAndIsLowestHalfWayBetween) {
    discrete::discrete_setup(0, picture, fraction(100), fraction(300));
    const auto rows = VertexRecorder::rows(discrete::sensed_comb, picture);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[300], 0);
    EXPECT_EQ(rows[150], 104);
    EXPECT_EQ(*std::max_element(rows.begin(), rows.end()), 104);

    discrete::plot_comb(0);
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
    EXPECT_EQ(discrete::comb_fourier_series(0.3), 532.0);  // 1/d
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

}  // namespace
