// The figure of a drawing: its curves in their own units, on stacked panels
// that share an x-axis with ticks at 1-2-5 steps, a rug of the samples, the
// spread as a bar, a title and a legend; laid out for any size as lines and
// texts that any painter (a window, SVG, PDF, an image) draws as they are.
// Plain C++: text is measured through a function the painter supplies.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/picture.h"

namespace figure {

// A tick of an axis: where it stands and its label, the shortest text of
// the value at the axis's step.
struct Tick {
    double value = 0.0;
    std::string label;
};

// Ticks at 1, 2 or 5 times a power of ten covering [lo, hi] (lo < hi, both
// finite), at most `most` of them and at least two where the range allows.
std::vector<Tick> ticks(double lo, double hi, int most);

// Ticks of a logarithmic axis whose positions are natural logarithms,
// covering [lo, hi] (lo < hi, both finite): each tick stands at ln(v) and is
// labelled v, at powers of ten (every decade or every few), with 2 and 5
// between where they fit, at most `most` of them; over less than a decade,
// at 1-2-5 steps of v itself.
std::vector<Tick> log_ticks(double lo, double hi, int most);

// A curve in its units; a NaN value is a gap, which no line crosses.
struct Series {
    std::string name;  // as the legend gives it: "density", "running mean"
    canvas::Colour colour = canvas::kBlack;
    std::vector<double> x, y;
    // A vertical mark at one x (a quantile), read as that x rather than as a value.
    bool mark = false;
    // Where set, the area its points enclose (closed from the last back to
    // the first) is filled at this opacity in its colour, under every line:
    // a histogram's bars.
    std::optional<double> fill = std::nullopt;
    // The legend's entry where it is not the name: marks read apart by
    // hovering (the median, each quartile) that the legend names once.
    std::string legend_name{};
};

// A band between two curves at the same x, filled lightly behind them; a
// NaN at either edge leaves a gap.
struct Band {
    canvas::Colour colour = canvas::kBlack;
    double opacity = 0.2;
    std::vector<double> x, lower, upper;
};

// A map of cells over the panel: columns between x edges, rows between y
// edges, each cell's colour by row then column.
struct CellMap {
    std::vector<double> x_edges, y_edges;            // ascending, one more than the cells
    std::vector<std::vector<canvas::Colour>> cells;  // [row][column]
};

// Curves that share a unit share a panel, with the y-axis titled by it.
struct Panel {
    std::string y_title;  // "density (1/min)"
    std::vector<Series> series;
    // How the y range is chosen from the values within the x range:
    // automatic from their lowest to their highest (from zero where they
    // reach near it); zero from 0, for a quantity that is never negative
    // (a density, a spread), so that heights compare; symmetric about 0,
    // for a quantity whose sign matters (a derivative), labelled on both
    // sides of 0 however short the panel; unit from 0 to 1, for a
    // probability.
    enum class Baseline { automatic, zero, symmetric, unit };
    Baseline baseline = Baseline::automatic;
    std::vector<Band> bands = {};  // behind the series
    // A panel of cells (a map) rather than of values: y spans its edges, on
    // a logarithmic axis where log_y (the edges are natural logarithms).
    std::optional<CellMap> map = std::nullopt;
    bool log_y = false;
};

struct Figure {
    std::string title;    // what is shown: file and column or page and item, n, missing, spread
    std::string x_title;  // the x-axis and its unit: "waiting (min)", "position (page coordinates)"
    double x_lo = 0.0, x_hi = 1.0;
    // The x values (x_lo, x_hi, the series', the rug's, the spread) are the
    // natural logarithms of the axis's values, which its ticks name.
    bool log_x = false;
    std::vector<Panel> panels;     // the first (the density's, where there is one) is the tallest
    std::vector<double> rug;       // the samples' x, drawn under the lowest panel
    std::optional<double> spread;  // sigma in x units, drawn as a bar of that length
    // Sentences on what the figure shows, under the x-axis's title.
    std::string note;
};

// What a painter draws, in its own coordinates (y downwards, units as its
// device's: pixels for a window or an image, points for PDF and SVG).
struct Polyline {
    std::vector<std::pair<double, double>> points;
    canvas::Colour colour = canvas::kBlack;
    double width = 1.0;  // the pen's width
};

// An area filled at an opacity, drawn before every line.
struct Fill {
    std::vector<std::pair<double, double>> points;  // a closed polygon
    canvas::Colour colour = canvas::kBlack;
    double opacity = 1.0;
};

struct Text {
    enum class Anchor { left, centre, right };
    double x = 0.0, y = 0.0;  // the anchor point on the text's baseline
    std::string text;         // UTF-8
    Anchor anchor = Anchor::left;
    double size = 10.0;  // the font's em, in the device's units
    canvas::Colour colour = canvas::kBlack;
};

// Where a panel's curves are drawn and the values its edges stand for, so
// that a point of the device can be read back as values (the readout).
struct PanelArea {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    double x_lo = 0.0, x_hi = 1.0;  // at left and right
    double y_lo = 0.0, y_hi = 1.0;  // at bottom and top
};

struct Scene {
    double width = 0.0, height = 0.0;
    std::vector<Fill> fills;  // painted first, in order
    std::vector<Polyline> lines;
    std::vector<Text> texts;
    std::vector<PanelArea> panels;  // in the figure's order, top to bottom
};

// The text as every output can hold and every face can draw it: valid
// UTF-8 without control characters, which XML forbids even escaped. A tab
// or a line end becomes a space; any other control character, U+FFFE,
// U+FFFF and each byte that is not UTF-8 become U+FFFD.
std::string printable(std::string_view text);

// The width of a text at a size, as the painter will draw it.
using TextWidth = std::function<double(const std::string& text, double size)>;

// The figure laid out in a width x height area: axis labels never overlap,
// curves are clipped to their panel, and a gap breaks a curve's line. Each
// panel is more than a label's line tall where the area has room for that.
// Every text is printable.
Scene lay_out(const Figure& figure, double width, double height, const TextWidth& text_width);

}  // namespace figure
