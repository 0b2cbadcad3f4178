// The colour table, the drawing primitives the computations share, and the
// one way a curve's values become a polyline on the picture.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "canvas/picture.h"

namespace canvas {

// Indexed by colour number 0..15.
extern const std::array<Colour, 16> plot_colours;

// Selects plot_colours[number] as the picture's pen colour. Callers pass 0..15.
void set_colour(Picture& picture, std::uint8_t number);
// Makes the whole picture white and its pen black.
void clear_plot(Picture& picture);

// Gray ticks six pixels high standing on the bottom row of a picture `height`
// rows high, one at each of the columns in turn.
void draw_ticks(Picture& picture, int height, std::span<const int> columns);

// A linear scale from values to pixel coordinates, in the arithmetic the
// pictures are made with: Round((v - from) / span * pixels), carried in
// extended precision, ties to even.
class Axis {
  public:
    // Columns: `from` on column 0, from + span on column `pixels`.
    static Axis across(long double from, long double span, long double pixels) {
        return {from, span, pixels};
    }
    // Rows, which grow downwards: `top` on row 0, top - span on row `pixels`.
    // (v - top) / -span is (top - v) / span to the last bit.
    static Axis down_from(long double top, long double span, long double pixels) {
        return {top, -span, pixels};
    }

    int operator()(long double v) const { return pixel((v - from_) / span_ * pixels_); }

  private:
    Axis(long double from, long double span, long double pixels)
        : from_(from), span_(span), pixels_(pixels) {}

    long double from_, span_, pixels_;
};

// Draws a curve whose points hold their positions and values: a move to the
// first vertex, the curve's colour, then a line to each following vertex, at
// (columns(x), rows(value)). A gap (CurvePoint::is_gap) gets its column but
// no vertex, and the vertex after it starts the line afresh, so no line
// crosses the gap. The vertices go into the points, and the curve into the
// picture's record.
template <class Rows>
void draw_curve(Picture& picture, Curve curve, const Axis& columns, const Rows& rows) {
    bool after_gap = false;
    for (std::size_t i = 0; i < curve.points.size(); ++i) {
        CurvePoint& p = curve.points[i];
        p.column = columns(p.x);
        if (i == 0) set_colour(picture, curve.colour);
        if (p.is_gap()) {
            p.row = 0;
            after_gap = true;
            continue;
        }
        p.row = rows(p.value);
        if (i == 0 || after_gap)
            picture.move_to(p.column, p.row);
        else
            picture.line_to(p.column, p.row);
        after_gap = false;
    }
    picture.add_curve(std::move(curve));
}

}  // namespace canvas
