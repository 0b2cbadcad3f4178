#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "canvas/picture.h"
#include "canvas/plot.h"
#include "support/pictures.h"

namespace {

using canvas::Colour;
using canvas::Picture;

constexpr Colour kRed = canvas::rgb(255, 0, 0);

// The line loop taken literally, on a picture of its own.
std::vector<Colour> reference_line(int w, int h, long long x0, long long y0, long long x1,
                                   long long y1) {
    std::vector<Colour> px(static_cast<std::size_t>(w) * h, canvas::kWhite);
    test_support::literal_line(px, w, h, x0, y0, x1, y1, kRed);
    return px;
}

using test_support::pixels_of;

Picture line_picture(int w, int h, int x0, int y0, int x1, int y1) {
    Picture p(w, h);
    p.set_pen_colour(kRed);
    p.move_to(x0, y0);
    p.line_to(x1, y1);
    return p;
}

TEST(Line, LeavesOutItsEndPixelAndMovesThePen) {
    Picture p = line_picture(10, 5, 2, 1, 6, 1);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(p.pixel_at(x, 1) == kRed, x >= 2 && x < 6) << "x=" << x;
    p.line_to(6, 4);  // continues from (6, 1)
    EXPECT_EQ(p.pixel_at(6, 1), kRed);
    EXPECT_EQ(p.pixel_at(6, 3), kRed);
    EXPECT_NE(p.pixel_at(6, 4), kRed);
}

TEST(Line, FullWidthRowColoursEveryColumnAndPointsJustOutsideChangeNothing) {
    Picture p = line_picture(532, 286, 0, 100, 532, 100);
    for (int x = 0; x < 532; ++x)
        ASSERT_EQ(p.pixel_at(x, 100), kRed) << "x=" << x;

    Picture q(532, 286);
    q.set_pen_colour(kRed);
    q.move_to(532, 10);
    q.line_to(532, 200);  // column W
    q.move_to(0, 286);
    q.line_to(531, 286);  // row H
    q.set_pixel(532, 0, kRed);
    q.set_pixel(-1, 0, kRed);
    EXPECT_EQ(pixels_of(q), pixels_of(Picture(532, 286)));
}

// Every line between points in and around a small picture paints exactly the
// pixels of the literal loop: clipping at every edge, in every direction.
TEST(Line, MatchesTheLiteralLoopAroundThePicture) {
    constexpr int w = 23, h = 13;
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> xs(-40, w + 40), ys(-40, h + 40);
    for (int n = 0; n < 20000; ++n) {
        const int x0 = xs(rng), y0 = ys(rng), x1 = xs(rng), y1 = ys(rng);
        ASSERT_EQ(pixels_of(line_picture(w, h, x0, y0, x1, y1)),
                  reference_line(w, h, x0, y0, x1, y1))
            << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << ")";
    }
}

// A line to or from a far-away point paints what the line on the same slope
// between near points paints (the steps depend only on the slope), and a line
// across the whole 32-bit range ends at once rather than after 2^32 steps.
TEST(Line, FarAwayEndPointsDrawLikeNearOnes) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1, nx0, ny0, nx1, ny1;
    };
    const Case cases[] = {
        {"outward, x-major", 0, 0, 2'000'000'000, 1'000'000'000, 0, 0, 2000, 1000},
        {"inward, x-major", 2'000'000'000, 1'000'000'000, 0, 0, 2000, 1000, 0, 0},
        {"outward, leftward", 531, 0, 531 - 1'500'000'000, 1'000'000'000, 531, 0, 531 - 1500, 1000},
        {"outward, y-major upward", 10, 285, 10 + 700'000'000, 285 - 2'100'000'000, 10, 285,
         10 + 700, 285 - 2100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixels_of(line_picture(532, 286, c.x0, c.y0, c.x1, c.y1)),
                  pixels_of(line_picture(532, 286, c.nx0, c.ny0, c.nx1, c.ny1)))
            << c.name;
    }
    const Picture across = line_picture(532, 286, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(across.pixel_at(0, 0), kRed);
    EXPECT_EQ(across.pixel_at(285, 285), kRed);
    EXPECT_NE(across.pixel_at(286, 285), kRed);
}

TEST(Fill, IncludesLeftAndTopEdgesOnlyAndClips) {
    Picture p = line_picture(8, 6, 0, 2, 8, 2);
    p.move_to(0, 3);
    p.line_to(8, 3);
    p.move_to(0, 4);
    p.line_to(8, 4);
    p.fill_rect(2, 3, 5, 4);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(p.pixel_at(x, 3) == canvas::kWhite, x >= 2 && x < 5) << "x=" << x;
        EXPECT_EQ(p.pixel_at(x, 2), kRed);
        EXPECT_EQ(p.pixel_at(x, 4), kRed);
    }
    p.fill_rect(-100, -100, 100, 100);
    EXPECT_EQ(pixels_of(p), pixels_of(Picture(8, 6)));
    EXPECT_EQ(p.pen_colour(), kRed) << "a fill leaves the pen alone";
}

// A negative size is taken as 0; on a picture without pixels, or with one,
// every operation clips what lies outside.
TEST(Picture, UnusualSizesClipEverything) {
    for (const auto& [w, h] : {std::pair{-5, 3}, {4, -1}, {0, 0}, {INT_MIN, INT_MIN}}) {
        Picture p(w, h);
        EXPECT_EQ(p.width(), std::max(w, 0));
        EXPECT_EQ(p.height(), std::max(h, 0));
        p.move_to(INT_MIN, INT_MAX);
        p.line_to(INT_MAX, INT_MIN);
        p.set_pixel(0, 0, kRed);
        p.fill_rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        EXPECT_EQ(p.pixel_at(0, 0), canvas::kWhite);
    }
    Picture one = line_picture(1, 1, -3, 0, 3, 0);
    EXPECT_EQ(one.pixel_at(0, 0), kRed);
    one.fill_rect(5, 0, 9, 1);  // wholly to the right: nothing
    EXPECT_EQ(one.pixel_at(0, 0), kRed);
    one.fill_rect(0, 0, 1, 1);
    EXPECT_EQ(one.pixel_at(0, 0), canvas::kWhite);
}

TEST(Pixel, RoundsHalfToEvenAndSaturates) {
    EXPECT_EQ(canvas::pixel(265.5L), 266);
    EXPECT_EQ(canvas::pixel(142.5L), 142);
    EXPECT_EQ(canvas::pixel(-0.5L), 0);
    EXPECT_EQ(canvas::pixel(-1.5L), -2);
    EXPECT_EQ(canvas::pixel(0.49999999999999999L), 0);
    EXPECT_EQ(canvas::pixel(5e11L), INT_MAX);
    EXPECT_EQ(canvas::pixel(-5e11L), INT_MIN);
}

TEST(Plot, SetColourPersistsAndClearPlotWhitensWithABlackPen) {
    Picture p(20, 10);
    canvas::set_plot_picture(&p);
    canvas::set_colour(7);
    p.move_to(0, 0);
    p.line_to(20, 10);
    p.fill_rect(0, 0, 20, 10);  // a module's own fill
    EXPECT_EQ(p.pen_colour(), canvas::plot_colours[7]);
    canvas::clear_plot();
    EXPECT_EQ(pixels_of(p), pixels_of(Picture(20, 10)));
    EXPECT_EQ(p.pen_colour(), canvas::kBlack);
    EXPECT_EQ(canvas::plot_colours[5], canvas::rgb(128, 128, 128));
    canvas::set_plot_picture(nullptr);
}

TEST(Picture, UpdateCallsTheRepaintHookAndTheBitmapExistsAfterFirstDrawing) {
    Picture p(4, 4);
    int repaints = 0;
    p.set_repaint_hook([&] { ++repaints; });
    EXPECT_FALSE(p.has_bitmap());
    p.update();
    p.move_to(1, 1);
    EXPECT_TRUE(p.has_bitmap());
    EXPECT_EQ(repaints, 1);
}

}  // namespace
