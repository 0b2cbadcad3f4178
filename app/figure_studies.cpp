/*
 * Works out the slow statistics of own samples (SiZer map, critical spreads, modes test,
 * simultaneous band multiplier) and turns them into panels, bands, marks and text. work_out fills
 * a Studies, keeping what the small *_holds checks find still valid; studies_hold answers from the
 * same checks whether anything is left to do. Drawing goes from shown_curves through band_edges to
 * add_studies, which expects the curve panels to be in the figure already and writes "being worked
 * out" in the note for a result that is not there yet. Turning points are not kept in Studies but
 * found anew for the spread and range shown. The map lookups at the end use the same cell edges as
 * the drawn map, so a point reads the cell it lies on.
 */
#include "app/figure_studies.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

#include "data/number_text.h"
#include "estimate/curve_units.h"
#include "estimate/variability.h"
#include "figure/palette.h"
#include "numerics/montecarlo.h"

namespace {

// Stands for a band edge that is not defined: band_edges writes it and add_studies looks for it to
// decide whether the note must mention gaps.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// As R's feature package draws a SiZer map.
constexpr canvas::Colour up_colour = canvas::rgb(0x22, 0x97, 0xE6);
constexpr canvas::Colour down_colour = canvas::rgb(0xDF, 0x53, 0x6B);
constexpr canvas::Colour flat_colour = canvas::rgb(0xCD, 0x0B, 0xBC);
constexpr canvas::Colour sparse_colour = canvas::rgb(0x9E, 0x9E, 0x9E);
constexpr canvas::Colour spread_row_colour = canvas::rgb(0, 0, 0);
constexpr canvas::Colour critical_colour = canvas::rgb(255, 255, 255);
constexpr canvas::Colour mode_colour = canvas::rgb(0, 0, 0);
constexpr canvas::Colour antimode_colour = canvas::rgb(160, 160, 160);
constexpr double band_opacity = 0.2;

// Sparse leaves the switch by break, so a value that matches no case also gets the grey of sparse
// cells.
canvas::Colour trend_colour(estimate::Trend trend) {
    switch (trend) {
        case estimate::Trend::up:
            return up_colour;
        case estimate::Trend::down:
            return down_colour;
        case estimate::Trend::flat:
            return flat_colour;
        case estimate::Trend::sparse:
            break;
    }
    return sparse_colour;
}

// Ten significant digits: the modes and spreads found to far fewer.
std::string number(double v) {
    // The critical spreads hold NaN where there is none, so NaN is printed as a word rather than
    // as a number.
    return std::isnan(v) ? "none" : QString::number(v, 'g', 10).toStdString();
}

// Exact comparison: a change of either end or of the method, however small, makes the kept studies
// stale.
bool same_boundary(const estimate::Boundary& a, const estimate::Boundary& b) {
    return a.lower == b.lower && a.upper == b.upper && a.method == b.method;
}

// Compares the pointers, not the samples: a second set with equal values counts as new. Studies
// shares ownership of its set, so while it is kept no other set can come to lie at the same
// address and pass for it.
bool for_samples(const estimate::OwnSamples& own, const Studies& have) {
    return have.set == own.set && same_boundary(have.boundary, own.boundary());
}

// The critical spreads serve two additions: the note on the modes and the white marks beside the
// SiZer map. Either one asks for them.
bool critical_asked(const FigureAdditions& a) { return a.modes || a.sizer.has_value(); }

// The multiplier belongs to one spread and one range, so both must equal the stored ones exactly;
// work_out stores them unrounded for this. Whether the samples are the same is for_samples'
// question, which callers settle first or rely on having been settled.
bool simultaneous_holds(const estimate::OwnSamples& own, const Studies& have) {
    return have.simultaneous && have.simultaneous_spread == own.spread &&
           have.simultaneous_range == own.shown_range();
}

// Dereferences a.sizer, so callers test it first. The spread shown is not compared, since the map
// has a row for each of its own spreads and the shown one is only a line drawn over it.
bool map_holds(const FigureAdditions& a, const Studies& have) {
    return have.map && have.map->of == *a.sizer && have.map->level == a.level &&
           static_cast<int>(have.map->rows.size()) == a.sizer_spreads;
}

// Dereferences a.mode_test, so callers test it first. Another number of modes or of resamples
// needs a new test.
bool test_holds(const FigureAdditions& a, const Studies& have) {
    return have.test && have.test->at_most == *a.mode_test && have.test->resamples == a.resamples;
}

// The density and its derivatives, the curves a band is given for.
constexpr estimate::CurveType banded_types[] = {estimate::density, estimate::first_derivative,
                                                estimate::second_derivative};

// The curve type is used as an index, so derived_functions must keep the order of
// estimate::CurveType.
const montecarlo::DerivedFunction& function_of(int type) {
    return montecarlo::derived_functions[static_cast<std::size_t>(type)];
}

// The edges between cells: halfway between the centres, the ends as far out
// as the next edge in.
std::vector<double> edges_of(const std::vector<double>& centres) {
    // Needs at least one centre. Centres 1, 2, 4 give the edges 0.5, 1.5, 3, 5: one more edge than
    // centres, and the cells need not be equally wide. A single centre has no neighbour to measure
    // from, so it gets a cell of width 1.
    std::vector<double> edges;
    if (centres.size() == 1) return {centres[0] - 0.5, centres[0] + 0.5};
    edges.push_back(centres[0] - (centres[1] - centres[0]) / 2);
    for (std::size_t i = 1; i < centres.size(); ++i)
        edges.push_back(centres[i - 1] + (centres[i] - centres[i - 1]) / 2);
    edges.push_back(centres.back() + (centres.back() - centres[centres.size() - 2]) / 2);
    return edges;
}

// Natural logarithms, one per row in the order of the rows, so an index into the result is also an
// index into map.rows.
std::vector<double> log_spreads(const estimate::SizerMap& map) {
    std::vector<double> y;
    for (const estimate::SizerRow& row : map.rows)
        y.push_back(std::log(row.spread));
    return y;
}

figure::Panel map_panel(const estimate::SizerMap& map, const estimate::OwnSamples& own,
                        const std::vector<double>& critical, double x_lo, double x_hi) {
    figure::Panel panel;
    const std::string unit = estimate::sample_unit(&own.origin);
    panel.y_title = std::string("SiZer map of the ") +
                    (map.of == estimate::SizerOf::slope ? "slope" : "curvature") + ": spread" +
                    (unit.empty() ? "" : " (" + unit + ")");
    // The y values given to this panel are already logarithms of spreads: the cell edges, the line
    // of the spread shown and the critical marks all go through std::log first, and must, to line
    // up.
    panel.log_y = true;
    // The row edges are taken between the logarithms, so the border between two rows lies at the
    // geometric mean of their spreads: between spreads 1 and 4 it is at 2, not 2.5.
    figure::CellMap cells{edges_of(map.x), edges_of(log_spreads(map)), {}};
    for (const estimate::SizerRow& row : map.rows) {
        std::vector<canvas::Colour>& colours = cells.cells.emplace_back();
        for (const estimate::Trend t : row.trend)
            colours.push_back(trend_colour(t));
    }
    panel.map = std::move(cells);
    // Series without points: they add the name and colour of each trend to the panel but no curve.
    for (const estimate::Trend t : {estimate::Trend::up, estimate::Trend::down,
                                    estimate::Trend::flat, estimate::Trend::sparse})
        panel.series.push_back({estimate::trend_name(map.of, t), trend_colour(t), {}, {}});
    const double row = std::log(own.spread);
    panel.series.push_back({"spread shown", spread_row_colour, {x_lo, x_hi}, {row, row}});
    // Each critical spread a short white mark at either side of the map,
    // which the note names.
    const double reach = (x_hi - x_lo) * 0.04;
    // Each mark takes 4 % of the range: over 0 to 10 they run from 0 to 0.4 and from 9.6 to 10.
    for (const double h : critical) {
        // Written as a negation so that NaN, the entry for no critical spread, is skipped along
        // with zero and negative values, which have no finite logarithm.
        if (!(h > 0)) continue;
        const double y = std::log(h);
        for (const auto& [from, to] : {std::pair{x_lo, x_lo + reach}, {x_hi - reach, x_hi}})
            panel.series.push_back({"", critical_colour, {from, to}, {y, y}});
    }
    return panel;
}

// The modes and antimodes as marks on the density, from 0 up to it.
void add_turning_marks(figure::Panel& density, const estimate::OwnSamples& own,
                       const estimate::TurningPoints& turning) {
    const estimate::Boundary boundary = own.boundary();
    for (const auto& [points, colour, name] :
         {std::tuple{&turning.modes, mode_colour, "mode"},
          std::tuple{&turning.antimodes, antimode_colour, "antimode"}}) {
        if (points->empty()) continue;
        // The density is evaluated at the turning points themselves, not read from the figure's
        // evenly spaced points, so each mark ends at the curve's own height there. The spread and
        // boundary must be those the points were found with.
        const estimate::Curves at = estimate::evaluate(*own.set, own.spread, boundary, *points);
        for (std::size_t i = 0; i < points->size(); ++i)
            density.series.push_back({name,
                                      colour,
                                      {(*points)[i], (*points)[i]},
                                      {0.0, at.values[estimate::density][i]},
                                      true});
    }
}

// Values pass through origin.value_at for the text, whereas add_turning_marks uses them as they
// are, in the coordinates of the panel.
std::string joined(const std::vector<double>& values, const estimate::SamplesOrigin& origin) {
    std::string text;
    for (const double v : values)
        text += (text.empty() ? "" : ", ") + number(origin.value_at(v));
    return text;
}

std::string modes_line(const estimate::TurningPoints& turning,
                       const estimate::SamplesOrigin& origin) {
    return "modes at " + joined(turning.modes, origin) + " (" +
           std::to_string(turning.modes.size()) + ")";
}

std::string critical_line(int k, double h) {
    return "critical spread for " + std::to_string(k) + (k == 1 ? " mode: " : " modes: ") +
           number(h);
}

std::string test_line(const estimate::ModeTest& test) {
    return "modes test: at most " + std::to_string(test.at_most) +
           (test.at_most == 1 ? " mode, p = " : " modes, p = ") + number_text::shortest(test.p) +
           " (" + std::to_string(test.resamples) + " resamples)";
}

// Only turning points within the range shown are looked for, so the number of modes reported is
// the number in that range at this spread.
estimate::TurningPoints shown_turning_points(const estimate::OwnSamples& own) {
    const auto [lo, hi] = own.shown_range();
    return estimate::turning_points(*own.set, own.spread, own.boundary(), lo, hi);
}

// A level is a fraction: 0.95 gives "95" and 0.999 gives "99.9". Six digits hide the rounding
// error of the product.
std::string percent(double level) { return QString::number(100 * level, 'g', 6).toStdString(); }

}  // namespace

// A null have is fine as long as nothing slow is asked for; pointwise bands need nothing kept. The
// samples and boundary are checked before the single results, whose own checks do not look at
// them.
bool studies_hold(const estimate::OwnSamples& own, const FigureAdditions& a, const Studies* have) {
    const bool any = a.sizer || a.mode_test || critical_asked(a) ||
                     a.bands == FigureAdditions::Bands::simultaneous;
    if (!any) return true;
    if (!have || !for_samples(own, *have)) return false;
    if (a.sizer && !map_holds(a, *have)) return false;
    // An empty list means not worked out yet. A list with NaN entries is a finished result and is
    // not asked for again.
    if (critical_asked(a) && have->critical.empty()) return false;
    if (a.mode_test && !test_holds(a, *have)) return false;
    return a.bands != FigureAdditions::Bands::simultaneous || simultaneous_holds(own, *have);
}

Studies work_out(const estimate::OwnSamples& own, const FigureAdditions& a, const Studies* have,
                 numerics::Progress* progress) {
    // Each computation counts its own steps from the start.
    const auto counted = [progress] {
        // The counter is shared by up to four computations, so it goes back to 0 before each;
        // without a progress object the null pointer is passed on.
        if (progress) progress->done = 0;
        return progress;
    };
    Studies out;
    // Starts from a copy of all that was kept for these samples, including results not asked for
    // now, so switching an addition off and on again costs nothing. For other samples or another
    // boundary it starts empty, and the checks below, made on this copy, then find everything
    // asked for missing. If a computation throws, have is left as it was.
    if (have && for_samples(own, *have)) out = *have;
    out.set = own.set;
    out.boundary = own.boundary();
    const auto [lo, hi] = own.shown_range();
    const std::vector<double> x = estimate::even_points(lo, hi, study_points);
    if (a.sizer && !map_holds(a, out)) {
        // The first argument is the distance between neighbouring columns: 512 points have 511
        // gaps, so a range of 10.22 gives 0.02. The difference is taken in long double because hi
        // - lo can overflow a double.
        const std::vector<double> spreads =
            estimate::sizer_spreads((static_cast<long double>(hi) - lo) / (study_points - 1),
                                    own.set->range(), a.sizer_spreads);
        out.map =
            estimate::sizer_map(*own.set, out.boundary, x, spreads, *a.sizer, a.level, counted());
    }
    if (critical_asked(a) && out.critical.empty())
        out.critical = estimate::critical_spreads(*own.set, out.boundary,
                                                  estimate::most_critical_modes, counted());
    if (a.mode_test && !test_holds(a, out))
        out.test = estimate::mode_test(*own.set, out.boundary, *a.mode_test, a.resamples,
                                       a.random_start, counted());
    // The multiplier is stored together with the spread and range it was found for;
    // simultaneous_holds reads all three, so they must change together.
    if (a.bands == FigureAdditions::Bands::simultaneous && !simultaneous_holds(own, out)) {
        out.simultaneous = estimate::simultaneous_multiplier(
            *own.set, own.spread, out.boundary, x, a.level, a.resamples, a.random_start, counted());
        out.simultaneous_spread = own.spread;
        out.simultaneous_range = {lo, hi};
    }
    return out;
}

// shown.samples must be set. Errors are asked for only where a band will be drawn: for a shown
// curve among the banded types, and only while bands are on.
estimate::CurvesAndErrors shown_curves(const ShownDrawing& shown, std::span<const double> x) {
    const estimate::OwnSamples& own = *shown.samples;
    std::array<bool, estimate::curve_types> asked{};
    if (shown.additions.bands != FigureAdditions::Bands::none)
        for (const estimate::CurveType type : banded_types)
            asked[type] = shown.curves[type];
    return estimate::curves_and_errors(*own.set, own.spread, own.boundary(), x, asked);
}

std::vector<BandEdges> band_edges(const ShownDrawing& shown, const estimate::CurvesAndErrors& at) {
    const FigureAdditions& a = shown.additions;
    if (a.bands == FigureAdditions::Bands::none || !shown.samples) return {};
    const estimate::OwnSamples& own = *shown.samples;
    const estimate::Curves& curves = at.curves;
    const estimate::StandardErrors& se = at.errors;
    const std::vector<double>& x = curves.x;
    const double z = estimate::pointwise_multiplier(a.level);
    // Until the multiplier for this very spread and range is there, the density's band falls back
    // on the pointwise one, so a band can be drawn at once while the note says the other is on its
    // way.
    const bool simultaneous = a.bands == FigureAdditions::Bands::simultaneous && a.studies &&
                              simultaneous_holds(own, *a.studies);
    std::vector<BandEdges> out;
    for (const estimate::CurveType type : banded_types) {
        // No errors means the curve was not asked for in shown_curves, so it gets no band.
        if (se.se[type].empty()) continue;
        // The simultaneous multiplier was found for the density alone; the derivatives keep the
        // pointwise one in both modes.
        const double m = type == estimate::density && simultaneous ? *a.studies->simultaneous : z;
        BandEdges edges{type, {}, {}};
        for (std::size_t i = 0; i < x.size(); ++i) {
            // With f = 0.25, a standard error of 0.02 and a multiplier of 2 the edges are 0.21 and
            // 0.29. A width that is not finite makes both edges NaN, so lower and upper always
            // have gaps at the same points and stay as long as x.
            const long double f = curves.values[type][i], width = m * se.se[type][i];
            const bool defined = std::isfinite(static_cast<double>(width));
            edges.lower.push_back(defined ? static_cast<double>(f - width) : kNaN);
            edges.upper.push_back(defined ? static_cast<double>(f + width) : kNaN);
        }
        out.push_back(std::move(edges));
    }
    return out;
}

void add_studies(figure::Figure& figure, const ShownDrawing& shown, const std::vector<double>& x,
                 const estimate::CurvesAndErrors& curves) {
    const FigureAdditions& a = shown.additions;
    const estimate::OwnSamples& own = *shown.samples;
    std::vector<std::string> note;
    // The panels in the order own_figure made them: a shown curve's each
    // (taken before the map's panel is put among them).
    std::array<figure::Panel*, estimate::curve_types> panel_of{};
    std::size_t next = 0;
    // Panels are matched by counting shown curves: with only the first and third types shown,
    // these get panels 0 and 1 and the second type keeps a null pointer. The order of the types
    // must therefore be the order in which the panels were made.
    for (int type = 0; type < estimate::curve_types; ++type)
        if (shown.curves[static_cast<std::size_t>(type)] && next < figure.panels.size())
            panel_of[static_cast<std::size_t>(type)] = &figure.panels[next++];
    // Held back until the end: inserting it into figure.panels earlier would invalidate the
    // pointers in panel_of that the bands and marks still use.
    std::optional<figure::Panel> map;
    if (a.bands != FigureAdditions::Bands::none) {
        bool omitted = false;
        for (BandEdges& e : band_edges(shown, curves)) {
            // The lower edges must be looked at before they are moved into the panel below. They
            // suffice, as the upper ones are NaN at the same points.
            omitted = omitted || std::any_of(e.lower.begin(), e.lower.end(),
                                             [](double v) { return std::isnan(v); });
            if (figure::Panel* panel = panel_of[static_cast<std::size_t>(e.type)])
                panel->bands.push_back({figure::print_colours[function_of(e.type).colour],
                                        band_opacity, x, std::move(e.lower), std::move(e.upper)});
        }
        std::string said = "Bands: " + percent(a.level) +
                           " % pointwise, of E f at this spread (the smoothed density), not of "
                           "the density itself.";
        if (a.bands == FigureAdditions::Bands::simultaneous) {
            if (a.studies && simultaneous_holds(own, *a.studies))
                said += " The density's band holds over the range shown at once (q = " +
                        number(*a.studies->simultaneous) + ", " + std::to_string(a.resamples) +
                        " resamples).";
            else
                said += " The density's simultaneous band is being worked out.";
        }
        if (omitted) said += " No band where fewer than 5 samples are in reach.";
        note.push_back(said);
    }
    // Results kept for other samples or another boundary are treated as absent, so the figure
    // never shows them and the note says they are being worked out.
    const Studies* studies = a.studies && for_samples(own, *a.studies) ? a.studies.get() : nullptr;
    if (a.sizer) {
        if (studies && studies->map) {
            map = map_panel(*studies->map, own, studies->critical, figure.x_lo, figure.x_hi);
            note.push_back("SiZer map at " + percent(a.level) + " %: significantly " +
                           estimate::trend_name(a.sizer.value(), estimate::Trend::up) + ", " +
                           estimate::trend_name(a.sizer.value(), estimate::Trend::down) +
                           " or neither at each spread, the spread shown marked" +
                           (studies->critical.empty()
                                ? std::string(".")
                                : ", the critical spreads of 1 to 5 modes white at its sides."));
        } else {
            note.push_back("The SiZer map is being worked out.");
        }
    }
    if (a.modes) {
        // Needed for the note even when the density is not shown; only the marks depend on its
        // panel.
        const estimate::TurningPoints turning = shown_turning_points(own);
        if (figure::Panel* density = panel_of[estimate::density])
            add_turning_marks(*density, own, turning);
        std::string said = modes_line(turning, own.origin) + ".";
        if (studies && !studies->critical.empty()) {
            said += " Critical spreads:";
            // Builds " h1 = 0.5, h2 = 0.31": the index counts from 0, the number of modes from 1.
            for (std::size_t k = 0; k < studies->critical.size(); ++k)
                said += (k ? ", h" : " h") + std::to_string(k + 1) + " = " +
                        number(studies->critical[k]);
            said += ".";
        }
        note.push_back(said);
    }
    if (a.mode_test) {
        if (studies && studies->test)
            note.push_back(test_line(*studies->test) + ".");
        else
            note.push_back("The modes test is being worked out.");
    }
    // Sentences are appended to whatever note the figure already has, parted by single spaces.
    for (const std::string& s : note)
        figure.note += (figure.note.empty() ? "" : " ") + s;
    // Under the density.
    if (map) {
        // Index 1 puts the map right after the first panel when the density is shown, index 0 at
        // the top otherwise. The bound keeps the insertion point within the panels there are.
        // After this insertion panel_of must not be used.
        const std::size_t at = panel_of[estimate::density] ? 1 : 0;
        figure.panels.insert(
            figure.panels.begin() + static_cast<std::ptrdiff_t>(std::min(at, figure.panels.size())),
            *std::move(map));
    }
}

// Only the turning points are computed here. Critical spreads and the test are printed if
// a.studies already holds them and left out otherwise, so work_out has to come first for the full
// output.
std::vector<std::string> study_lines(const ShownDrawing& shown) {
    const FigureAdditions& a = shown.additions;
    std::vector<std::string> lines;
    if (!shown.samples) return lines;
    if (a.modes) {
        lines.push_back(modes_line(shown_turning_points(*shown.samples), shown.samples->origin));
        if (a.studies)
            for (std::size_t k = 0; k < a.studies->critical.size(); ++k)
                lines.push_back(critical_line(static_cast<int>(k + 1), a.studies->critical[k]));
    }
    if (a.mode_test && a.studies && a.studies->test) lines.push_back(test_line(*a.studies->test));
    return lines;
}

std::optional<double> map_row_spread(const estimate::SizerMap& map, double log_spread) {
    if (map.rows.empty()) return std::nullopt;
    const std::vector<double> y = log_spreads(map);
    const std::vector<double> edges = edges_of(y);
    // Negated so that NaN also counts as outside. The test takes the first edge as the lowest, so
    // it relies on rows in order of increasing spread.
    if (!(log_spread >= edges.front() && log_spread <= edges.back())) return std::nullopt;
    std::size_t nearest = 0;
    // Since the inner edges lie halfway between centres, the nearest centre is that of the cell
    // containing the point. Rows of spreads 1 and 4 have logarithms 0 and 1.386 with the edge at
    // 0.693, so 0.6 gives spread 1. On an edge the earlier row wins.
    for (std::size_t i = 1; i < y.size(); ++i)
        if (std::abs(y[i] - log_spread) < std::abs(y[nearest] - log_spread)) nearest = i;
    return map.rows[nearest].spread;
}

std::string map_cell_words(const estimate::SizerMap& map, const estimate::SamplesOrigin& origin,
                           double x, double log_spread) {
    const std::optional<double> spread = map_row_spread(map, log_spread);
    if (!spread || map.x.empty()) return {};
    const std::vector<double> edges = edges_of(map.x);
    if (!(x >= edges.front() && x <= edges.back())) return {};
    std::size_t column = 0;
    for (std::size_t i = 1; i < map.x.size(); ++i)
        if (std::abs(map.x[i] - x) < std::abs(map.x[column] - x)) column = i;
    // Exact equality is enough here: the spread was copied unchanged from one of these rows, so
    // the search finds it.
    const auto row = std::find_if(map.rows.begin(), map.rows.end(),
                                  [&](const estimate::SizerRow& r) { return r.spread == *spread; });
    // The x named is the centre of the column, converted by origin.value_at, not the point asked
    // about. Each row needs a trend for every column of map.x.
    return "spread " + QString::number(*spread, 'g', 4).toStdString() + ", x " +
           QString::number(origin.value_at(map.x[column]), 'g', 6).toStdString() + ": " +
           estimate::trend_name(map.of, row->trend[column]);
}
