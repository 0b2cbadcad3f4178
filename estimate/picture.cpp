#include "estimate/picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/plot.h"
#include "numerics/montecarlo.h"

namespace estimate {

namespace {

// Columns of the range shown: its lower end on the first, its upper on the last.
canvas::Axis columns_of(const canvas::Picture& picture, std::pair<double, double> range) {
    return canvas::Axis::across(range.first, static_cast<long double>(range.second) - range.first,
                                picture.width() - 1);
}

// A gray tick in every column some sample falls in; the values are sorted,
// so each column's first is found by bisection.
void draw_ticks(canvas::Picture& picture, const OwnSamples& own) {
    const canvas::Axis columns = columns_of(picture, own.shown_range());
    const std::span<const double> values = own.set->values();
    std::vector<int> ticked;
    auto from = values.begin();
    for (int c = 0; c < picture.width() && from != values.end(); ++c) {
        from = std::partition_point(from, values.end(), [&](double x) { return columns(x) < c; });
        if (from != values.end() && columns(*from) == c) ticked.push_back(c);
    }
    canvas::draw_ticks(picture, picture.height(), ticked);
}

void marker(canvas::Picture& picture, int x, int y) {
    picture.line_to(x, y + 5);
    picture.move_to(x, y);
    picture.line_to(x, y - 5);
    picture.move_to(x, y);
}

// One spread on the scale of the columns, centred on the picture.
void draw_spread_bar(canvas::Picture& picture, const OwnSamples& own) {
    const auto [lo, hi] = own.shown_range();
    canvas::set_colour(picture, 1);
    const int yc = (picture.height() - 1) / 2;
    const int length = canvas::pixel(static_cast<long double>(picture.width() - 1) * own.spread /
                                     (static_cast<long double>(hi) - lo));
    const int xl = (picture.width() - 1) / 2 - length / 2;
    picture.move_to(xl, yc);
    marker(picture, xl, yc);
    picture.line_to(xl + length, yc);
    marker(picture, xl + length, yc);
}

void draw_curve(canvas::Picture& picture, const OwnSamples& own, const Curves& curves, int type) {
    const montecarlo::DerivedFunction& function =
        montecarlo::derived_functions[static_cast<std::size_t>(type)];
    canvas::Curve curve{function.curve_name, function.colour, {}};
    double lo = INFINITY, hi = -INFINITY;
    for (std::size_t g = 0; g < curves.x.size(); ++g) {
        const double v = curves.values[type][g];
        curve.points.push_back({curves.x[g], v, 0, 0});
        if (std::isnan(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The density stands on zero; every other curve spans its own range; a
    // flat curve, or one without a defined point, lies on the bottom row.
    const double b = type == density ? 0.0 : lo;
    const long double span = hi > b ? hi - static_cast<long double>(b) : 1.0L;
    const canvas::Axis rows = canvas::Axis::down_from(1, 1, picture.height() - 1);
    const auto row_of = [&](double v) {
        return rows(static_cast<double>((v - static_cast<long double>(b)) / span));
    };
    if (type == density) draw_spread_bar(picture, own);
    canvas::draw_curve(picture, std::move(curve), columns_of(picture, own.shown_range()), row_of);
    if (b < 0) {
        const int zero = row_of(0.0);
        picture.move_to(0, zero);
        canvas::set_colour(picture, 2);
        picture.line_to(picture.width() - 1, zero);
    }
}

}  // namespace

void show_samples(canvas::Picture& picture, const OwnSamples& own) {
    picture.fill_rect(0, 0, picture.width(), picture.height());
    if (picture.width() > 1) draw_ticks(picture, own);
    picture.update();
}

Curves plot_curves(canvas::Picture& picture, const OwnSamples& own,
                   const std::array<bool, curve_types>& ticked) {
    if (picture.width() < 2 || picture.height() < 1) {
        canvas::clear_plot(picture);
        return {};
    }
    // A curve the doubles cannot hold ends the action before the picture
    // changes.
    const auto [lo, hi] = own.shown_range();
    const Curves curves =
        evaluate(*own.set, own.spread, own.boundary(), even_points(lo, hi, picture.width()));
    require_representable(curves, own.spread, ticked);
    canvas::clear_plot(picture);
    for (int type = 0; type < curve_types; ++type) {
        if (!ticked[static_cast<std::size_t>(type)]) continue;
        draw_ticks(picture, own);
        draw_curve(picture, own, curves, type);
    }
    picture.update();
    return curves;
}

}  // namespace estimate
