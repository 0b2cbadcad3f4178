#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "canvas/curve_table.h"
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
    canvas::set_colour(p, 7);
    p.move_to(0, 0);
    p.line_to(20, 10);
    p.fill_rect(0, 0, 20, 10);  // a module's own fill
    EXPECT_EQ(p.pen_colour(), canvas::plot_colours[7]);
    canvas::clear_plot(p);
    EXPECT_EQ(pixels_of(p), pixels_of(Picture(20, 10)));
    EXPECT_EQ(p.pen_colour(), canvas::kBlack);
    EXPECT_EQ(canvas::plot_colours[5], canvas::rgb(128, 128, 128));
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

// The axes give the pixels of the formulas the pictures were drawn with:
// Round((v - from) / span * pixels) across and Round((top - v) / span *
// pixels) down, in extended precision, ties to even. Each row's pixels are
// worked out by hand.
TEST(Axis, RoundsTheLiteralFormulaTiesToEven) {
    const struct {
        long double from, span, pixels, v;
        int across, down;
    } cases[] = {
        // 0.5 * 531 = 265.5, and -265.5 down: the ties go to the even 266, -266.
        {-0.5L, 1, 531, 0, 266, -266},
        // Left of the picture: -0.5 * 531 = -265.5 goes to the even -266.
        {-0.5L, 1, 531, -1, -266, 266},
        // An electron point: 7.8 / 8 * 531 = 0.975 * 531 = 517.725, no tie.
        {0, 8, 531, 7.8L, 518, -518},
        // 0.5 * 285 = 142.5: to the even 142 (and -142), not away from zero.
        {0, 1, 285, 0.5L, 142, -142},
        // An arbitrary real: -1.09 / 1.2 * 285 = -258.875.
        {1.1L, 1.2L, 285, 0.01L, -259, 259},
        // A scale far from 0: (0 - 4.3447..) / 4.4447.. * 285 = -278.59, no tie.
        {4.344745863471244L, 4.444745863471244L, 285, 0, -279, 279},
        // The double 0.1 is 0.1 + 5.6e-18, so 5 v = 0.5 + 2.8e-17, just past the
        // tie, which the extended product keeps; a double product would round
        // it onto the tie 0.5 and give 0.
        {0, 1, 5, 0.1, 1, -1},
        // 1.75 / 9.5 = 7/38 has no binary form; its extended quotient lies above
        // it, and 285 times that 3.5e-18 past the tie 52.5: 53. Multiplying
        // first would give the exact tie 498.75 / 9.5 = 52.5, and 52.
        {0, 9.5L, 285, 1.75L, 53, -53},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canvas::Axis::across(c.from, c.span, c.pixels)(c.v), c.across)
            << "across from " << static_cast<double>(c.from) << ", v " << static_cast<double>(c.v);
        EXPECT_EQ(canvas::Axis::down_from(c.from, c.span, c.pixels)(c.v), c.down)
            << "down from " << static_cast<double>(c.from) << ", v " << static_cast<double>(c.v);
    }
}

// draw_curve paints the polyline through its vertices in the curve's colour
// and records the curve with the vertex of each point; a fill of the whole
// picture, and only that, starts a new record.
TEST(Record, HoldsTheCurvesDrawnSinceTheLastWholeFill) {
    Picture p(10, 10);
    canvas::Curve curve{"rising", 3, {{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}}};
    canvas::draw_curve(p, curve, canvas::Axis::across(0, 1, 8), canvas::Axis::down_from(1, 1, 8));
    Picture expected(10, 10);
    expected.set_pen_colour(canvas::plot_colours[3]);
    expected.move_to(0, 8);
    expected.line_to(4, 4);
    expected.line_to(8, 0);
    EXPECT_EQ(pixels_of(p), pixels_of(expected));
    EXPECT_EQ(p.pen_colour(), canvas::plot_colours[3]);

    ASSERT_EQ(p.curves().size(), std::size_t{1});
    const canvas::Curve& recorded = p.curves()[0];
    EXPECT_EQ(recorded.name, "rising");
    EXPECT_EQ(recorded.colour, 3);
    ASSERT_EQ(recorded.points.size(), std::size_t{3});
    EXPECT_EQ(recorded.points[1].value, 0.5);
    EXPECT_EQ(std::pair(recorded.points[1].column, recorded.points[1].row), std::pair(4, 4));
    EXPECT_EQ(std::pair(recorded.points[2].column, recorded.points[2].row), std::pair(8, 0));

    // A gap (a NaN value) keeps its column but gets no vertex: the line
    // stops before it and starts afresh after it.
    Picture broken(10, 10);
    canvas::draw_curve(broken, {"broken", 3, {{0.0, 1.0}, {0.25, NAN}, {0.5, 0.5}, {1.0, 1.0}}},
                       canvas::Axis::across(0, 1, 8), canvas::Axis::down_from(1, 1, 8));
    Picture after_gap(10, 10);
    after_gap.set_pen_colour(canvas::plot_colours[3]);
    after_gap.move_to(4, 4);
    after_gap.line_to(8, 0);
    EXPECT_EQ(pixels_of(broken), pixels_of(after_gap));
    const canvas::CurvePoint& gap = broken.curves().at(0).points.at(1);
    EXPECT_TRUE(gap.is_gap());
    EXPECT_EQ(std::pair(gap.column, gap.row), std::pair(2, 0));

    p.fill_rect(0, 0, 9, 10);
    EXPECT_EQ(p.curves().size(), std::size_t{1}) << "a part of the picture";
    canvas::clear_plot(p);
    EXPECT_TRUE(p.curves().empty());
}

// The record as a table: a row per picture column some curve reaches, each
// curve's first value there, gaps where a curve has no vertex, nothing from
// vertices clipped away on either side.
TEST(CurveTable, HasARowPerReachedColumnAndGapsWhereACurveHasNone) {
    const auto point = [](double x, double value, int column) {
        return canvas::CurvePoint{x, value, column, 0};
    };
    const std::vector<canvas::Curve> curves = {
        {"coarse", 15, {point(-0.1, 9, -1), point(0, 1, 0), point(0.5, 2, 4), point(1.2, 9, 10)}},
        {"fine",
         1,
         {point(0, 3, 0), point(0.25, 4, 2), point(0.3, 5, 2), point(0.4, NAN, 3),
          point(0.5, 6, 4)}}};
    const canvas::CurveTable table = canvas::tabulate(curves, 10);
    ASSERT_EQ(table.curves.size(), std::size_t{2});
    EXPECT_EQ(table.curves[1].name, "fine");
    EXPECT_EQ(table.curves[1].colour, 1);
    std::vector<std::string> rows;
    for (const auto& row : table.rows) {
        std::string text = std::to_string(row.column) + " " + std::to_string(row.x);
        for (std::size_t k = 0; k < row.values.size(); ++k)
            text += row.values[k]      ? " " + std::to_string(*row.values[k])
                    : row.undefined[k] ? " undefined"
                                       : " -";
        rows.push_back(text);
    }
    EXPECT_EQ(rows,
              (std::vector<std::string>{"0 0.000000 1.000000 3.000000", "2 0.250000 - 4.000000",
                                        "3 0.400000 - undefined", "4 0.500000 2.000000 6.000000"}));

    const std::pair<int, int> nearest[] = {{-5, 0}, {0, 0}, {1, 0}, {3, 3}, {4, 4}, {99, 4}};
    for (const auto& [column, row] : nearest)
        EXPECT_EQ(canvas::nearest_row(table, column)->column, row) << "column " << column;
    EXPECT_EQ(canvas::nearest_row(canvas::tabulate({}, 10), 3), nullptr);
}

TEST(Picture, RevisionGrowsWithEveryPaintingOperation) {
    Picture p(4, 4);
    std::uint64_t last = p.revision();
    const auto grew = [&] {
        const bool grown = p.revision() > last;
        last = p.revision();
        return grown;
    };
    p.move_to(1, 1);
    EXPECT_FALSE(grew()) << "a move paints nothing";
    p.line_to(3, 3);
    EXPECT_TRUE(grew());
    p.set_pixel(0, 0, kRed);
    EXPECT_TRUE(grew());
    p.fill_rect(0, 0, 1, 1);
    EXPECT_TRUE(grew());
}

// A handle outlives its picture without dangling; a copy has handles of its own.
TEST(PictureHandle, GivesNothingOnceThePictureIsGone) {
    canvas::PictureHandle handle, copy_handle;
    EXPECT_EQ(handle.get(), nullptr);
    {
        auto picture = std::make_unique<Picture>(4, 4);
        handle = picture->handle();
        EXPECT_EQ(handle.get(), picture.get());
        auto copy = std::make_unique<Picture>(*picture);
        copy_handle = copy->handle();
        EXPECT_EQ(copy_handle.get(), copy.get());
        copy.reset();
        EXPECT_EQ(copy_handle.get(), nullptr);
        EXPECT_EQ(handle.get(), picture.get()) << "the copy's end is not the original's";
    }
    EXPECT_EQ(handle.get(), nullptr);
}

}  // namespace
