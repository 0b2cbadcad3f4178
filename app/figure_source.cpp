#include "app/figure_source.h"

#include <QColor>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/figure_studies.h"
#include "app/spread_words.h"
#include "canvas/picture.h"
#include "canvas/plot.h"
#include "estimate/cumulative.h"
#include "estimate/curve_units.h"
#include "estimate/histogram.h"
#include "figure/palette.h"
#include "numerics/montecarlo.h"

namespace {

// More rug ticks than this across the axis would merge on any screen or page;
// a tick within 1/rug_resolution of the axis from the last one kept adds nothing.
constexpr double rug_resolution = 8192;

bool monte_carlo(ActionKind kind) {
    return kind == ActionKind::run || kind == ActionKind::samples || kind == ActionKind::derived;
}

std::string page_name(ActionKind kind) {
    if (kind == ActionKind::discrete) return "Discrete";
    if (kind == ActionKind::continuous) return "Continuous";
    return "Monte Carlo";
}

// "running_mean" is read "running mean".
std::string words(std::string name) {
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

std::string number(double v) { return QString::number(v, 'g', 4).toStdString(); }

// A curve's name in the legend: on a log scale the density is that of the
// logarithms, which the panel draws.
std::string legend_name(const std::string& curve_name, const estimate::SamplesOrigin* origin) {
    return words(estimate::axis_units(curve_name, origin).name);
}

bool is_derived(const std::string& name) {
    return std::any_of(montecarlo::derived_functions.begin(), montecarlo::derived_functions.end(),
                       [&](const montecarlo::DerivedFunction& f) { return name == f.curve_name; });
}

// What the sentence for screen readers says before the curves: the page, the
// item and its settings.
std::string subject(const QString& description) {
    // Keeps what stands before the first semicolon, so "a; b." gives "a"; a description without
    // one is kept whole, less its final full stop.
    QString head = description.section(';', 0, 0).trimmed();
    if (head.endsWith('.')) head.chop(1);
    return head.toStdString();
}

std::string x_title(const estimate::SamplesOrigin* origin, ActionKind kind) {
    if (!origin) return "position (" + page_name(kind) + " coordinates)";
    std::string title = origin->column_name.empty()
                            ? "column " + std::to_string(origin->column_number)
                            : origin->column_name;
    const std::string unit = estimate::x_unit(origin);
    // A unit the header names, not one made up from the column's name.
    const bool named = !unit.empty() && unit != "units" && unit != title + " units";
    if (named && title.find(unit) == std::string::npos) title += " (" + unit + ")";
    return title;
}

// A panel for a kind of curve of the Monte Carlo page, titled with its unit.
// A density and a spread are never negative, and heights compare from zero;
// a derivative tells by its sign.
figure::Panel derived_panel(const std::string& curve_name, const estimate::SamplesOrigin* origin) {
    figure::Panel panel;
    const estimate::CurveUnits units = estimate::axis_units(curve_name, origin);
    panel.y_title = units.quantity.empty() ? words(curve_name) : units.quantity;
    if (!units.unit.empty()) panel.y_title += " (" + units.unit + ")";
    using Baseline = figure::Panel::Baseline;
    if (curve_name == "density" || curve_name == "running_spread") panel.baseline = Baseline::zero;
    if (curve_name == "first_derivative" || curve_name == "second_derivative")
        panel.baseline = Baseline::symmetric;
    return panel;
}

// The run's samples on the figure's x-axis, thinned where they would merge.
std::vector<double> run_rug(double lo, double hi) {
    std::vector<double> xs;
    const double step = (hi - lo) / rug_resolution;
    const std::span<const montecarlo::TSample> store = montecarlo::sample_store();
    for (std::size_t i = 1; i < store.size(); ++i)
        if (xs.empty() || std::abs(store[i].x - xs.back()) >= step) xs.push_back(store[i].x);
    return xs;
}

// Own samples' values over [lo, hi], thinned where they would merge: each
// next one found by bisection, so a large set costs a tick's worth.
std::vector<double> own_rug(const estimate::SampleSet& set, double lo, double hi) {
    std::vector<double> xs;
    const double step = (static_cast<long double>(hi) - lo) / rug_resolution;
    const std::span<const double> values = set.values();
    for (auto at = std::lower_bound(values.begin(), values.end(), lo);
         at != values.end() && *at <= hi; at = std::lower_bound(at + 1, values.end(), *at + step))
        xs.push_back(*at);
    return xs;
}

// `points` evenly spaced from lo to hi; where the spread is narrower than
// their step, a peak at a value (a rounded value, a point mass) would fall
// between them, so the distinct values in view are points too, as long as
// they are not more than the points.
std::vector<double> figure_points(const estimate::SampleSet& set, double spread, double lo,
                                  double hi, int points) {
    std::vector<double> x = estimate::even_points(lo, hi, points);
    if (!(spread < (static_cast<long double>(hi) - lo) / (points - 1))) return x;
    const std::span<const double> values = set.values();
    std::vector<double> distinct;
    for (auto at = std::lower_bound(values.begin(), values.end(), lo);
         at != values.end() && *at <= hi; at = std::upper_bound(at, values.end(), *at)) {
        if (distinct.size() == static_cast<std::size_t>(points)) return x;
        distinct.push_back(*at);
    }
    std::vector<double> merged(x.size() + distinct.size());
    std::merge(x.begin(), x.end(), distinct.begin(), distinct.end(), merged.begin());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

// The figure of what the picture's record holds: a page's curves, or a run's.
figure::Figure recorded_figure(const canvas::Picture& picture, const ShownDrawing& shown) {
    figure::Figure result;
    const bool mc = monte_carlo(shown.action);
    // The points the picture shows: those whose column lies on it.
    const auto on_picture = [&](const canvas::CurvePoint& p) {
        return p.column >= 0 && p.column < picture.width();
    };
    if (!mc) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const canvas::Curve& curve : picture.curves())
            for (const canvas::CurvePoint& p : curve.points)
                if (on_picture(p)) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        if (lo < hi) result.x_lo = lo, result.x_hi = hi;
    }
    result.x_title = x_title(nullptr, shown.action);

    // Curves of one unit share a panel: on the Monte Carlo page each kind of
    // curve has its own, elsewhere the page's curves are values of one kind.
    std::vector<std::string> keys;
    bool density = false;
    for (const canvas::Curve& curve : picture.curves()) {
        const std::string key = mc ? curve.name : std::string();
        auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            figure::Panel panel;
            if (!mc)
                panel.y_title = "value (" + page_name(shown.action) + " coordinates)";
            else if (is_derived(curve.name))
                panel = derived_panel(curve.name, nullptr);
            else
                panel.y_title = words(curve.name);
            // The density first, the tallest.
            const bool first = curve.name == "density";
            density = density || first;
            at = keys.insert(first ? keys.begin() : keys.end(), key);
            result.panels.insert(result.panels.begin() + (at - keys.begin()), std::move(panel));
        }
        figure::Series series{words(curve.name), figure::print_colours[curve.colour], {}, {}};
        for (const canvas::CurvePoint& p : curve.points) {
            if (!on_picture(p)) continue;
            series.x.push_back(p.x);
            series.y.push_back(p.value);
        }
        result.panels[static_cast<std::size_t>(at - keys.begin())].series.push_back(
            std::move(series));
    }

    std::string title = subject(shown.description);
    if (mc) {
        result.rug = run_rug(result.x_lo, result.x_hi);
        const double sigma = montecarlo::sums_sigma() * (result.x_hi - result.x_lo);
        if (sigma > 0 && std::isfinite(sigma)) {
            title += ", σ = " + number(sigma);
            if (density) result.spread = sigma;
        }
    }
    result.title = title;
    return result;
}

// Faint beneath the density: the histogram's outline and the kernels.
constexpr canvas::Colour histogram_colour = canvas::rgb(150, 150, 150);
constexpr canvas::Colour kernel_colour = canvas::rgb(185, 185, 185);
constexpr canvas::Colour cdf_colour = canvas::rgb(0, 0, 0);
constexpr canvas::Colour quantile_colour = canvas::rgb(110, 110, 110);

// The histogram's bars as one outline, from 0 up each left edge, across the
// bar and down at the last right edge, lightly filled.
figure::Series histogram_series(const estimate::OwnSamples& own, std::optional<int> bins) {
    const estimate::Histogram h = estimate::histogram(own.set->values(), bins);
    figure::Series series{"histogram", histogram_colour, {h.edges.front()}, {0.0}};
    for (std::size_t k = 0; k < h.density.size(); ++k) {
        series.x.insert(series.x.end(), {h.edges[k], h.edges[k + 1]});
        series.y.insert(series.y.end(), {h.density[k], h.density[k]});
    }
    series.x.push_back(h.edges.back());
    series.y.push_back(0.0);
    series.fill = 0.25;
    return series;
}

// What goes under the density: each series is drawn before the density's.
std::vector<figure::Series> overlay_series(const estimate::OwnSamples& own,
                                           const FigureAdditions& additions,
                                           const std::vector<double>& x) {
    using Overlay = FigureAdditions::Overlay;
    if (additions.overlay == Overlay::histogram) return {histogram_series(own, additions.bins)};
    std::vector<figure::Series> series;
    if (additions.overlay != Overlay::kernels) return series;
    for (std::vector<double>& k : estimate::kernels(*own.set, own.spread, own.boundary(), x))
        series.push_back({"kernels", kernel_colour, x, std::move(k)});
    return series;
}

// The cumulative distribution from 0 to 1, with the quartiles and the
// median marked where it reaches them, one entry of the legend.
figure::Panel cdf_panel(const estimate::OwnSamples& own, const std::vector<double>& x) {
    figure::Panel panel;
    panel.y_title = "cumulative distribution";
    panel.baseline = figure::Panel::Baseline::unit;
    const estimate::Boundary boundary = own.boundary();
    panel.series.push_back(
        {"cdf", cdf_colour, x, estimate::cumulative(*own.set, own.spread, boundary, x)});
    const auto [lo, hi] = estimate::default_range(*own.set, own.spread, boundary);
    for (const auto& [p, name] :
         {std::pair{0.25, "lower quartile"}, {0.5, "median"}, {0.75, "upper quartile"}})
        if (const std::optional<double> q =
                estimate::quantile(*own.set, own.spread, boundary, p, lo, hi))
            panel.series.push_back({name,
                                    quantile_colour,
                                    {*q, *q},
                                    {0.0, p},
                                    true,
                                    std::nullopt,
                                    "median and quartiles"});
    return panel;
}

}  // namespace

figure::Figure own_figure(const ShownDrawing& shown, double lo, double hi, int points) {
    const estimate::OwnSamples& own = *shown.samples;
    const estimate::SamplesOrigin& origin = own.origin;
    figure::Figure result;
    result.x_lo = lo;
    result.x_hi = hi;
    result.x_title = x_title(&origin, shown.action);
    result.log_x = origin.logarithmic;
    const FigureAdditions& additions = shown.additions;
    const bool any =
        std::find(shown.curves.begin(), shown.curves.end(), true) != shown.curves.end() ||
        additions.cdf;
    if (any && lo < hi && points >= 2) {
        const std::vector<double> x = figure_points(*own.set, own.spread, lo, hi, points);
        const estimate::CurvesAndErrors banded = shown_curves(shown, x);
        const estimate::Curves& curves = banded.curves;
        estimate::require_representable(curves, own.spread, shown.curves);
        for (int type = 0; type < estimate::curve_types; ++type) {
            if (!shown.curves[static_cast<std::size_t>(type)]) continue;
            const montecarlo::DerivedFunction& f =
                montecarlo::derived_functions[static_cast<std::size_t>(type)];
            figure::Panel panel = derived_panel(f.curve_name, &origin);
            if (type == estimate::density) panel.series = overlay_series(own, additions, x);
            panel.series.push_back({legend_name(f.curve_name, &origin),
                                    figure::print_colours[f.colour], x, curves.values[type]});
            result.panels.push_back(std::move(panel));
        }
        add_studies(result, shown, x, banded);
        if (additions.cdf) result.panels.push_back(cdf_panel(own, x));
    }
    result.title = origin.file + ", " + x_title(&origin, shown.action) +
                   (origin.logarithmic ? ", log scale" : "") +
                   (origin.weighing.empty() ? "" : ", " + origin.weighing) +
                   ": n = " + std::to_string(own.set->size()) + ", missing " +
                   std::to_string(origin.missing) + ", " + own.boundary_words() + ", " +
                   spread_words(own).toStdString();
    result.rug = own_rug(*own.set, lo, hi);
    if (shown.curves[estimate::density]) result.spread = own.spread;
    return result;
}

figure::Figure figure_of(const canvas::Picture& picture, const ShownDrawing& shown, int points) {
    if (!shown.samples) return recorded_figure(picture, shown);
    const auto [lo, hi] = shown.samples->shown_range();
    return own_figure(shown, lo, hi, points);
}

namespace {

QString text_number(double v) { return QString::number(v, 'g', 6); }

// The value the x-axis names at x: on a log scale x is its logarithm.
double axis_value(const figure::Figure& figure, double x) { return figure.log_x ? std::exp(x) : x; }

// The finite values of a panel's curves, lowest and highest; none without any.
std::optional<std::pair<double, double>> value_range(const figure::Panel& panel) {
    std::optional<std::pair<double, double>> range;
    for (const figure::Series& series : panel.series)
        for (double y : series.y) {
            // NaN and infinities are passed over, since one of them would spoil the range. A panel
            // with nothing finite yields no range, and figure_ranges leaves it out.
            if (!std::isfinite(y)) continue;
            if (!range)
                range = {y, y};
            else
                range = std::pair{std::min(range->first, y), std::max(range->second, y)};
        }
    return range;
}

// The line of a readout of the density per file unit, as the Picture's
// readout gives it, where `series` is own samples' density on a log scale;
// empty for any other curve.
QString per_value_line(const figure::Series& series, std::size_t at,
                       const estimate::SamplesOrigin* origin) {
    if (!origin || !origin->logarithmic) return {};
    const std::string curve_name = montecarlo::derived_functions[estimate::density].curve_name;
    if (series.name != legend_name(curve_name, origin)) return {};
    const estimate::CurveUnits units = estimate::curve_units(curve_name, origin);
    const double y = series.y[at];
    const QString value =
        std::isnan(y)
            ? QStringLiteral(": no samples within reach")
            : QStringLiteral(" = %1 %2")
                  .arg(
                      text_number(static_cast<double>(units.of(y, origin->value_at(series.x[at])))),
                      QString::fromStdString(units.unit).toHtmlEscaped());
    return QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2%3")
        .arg(QColor::fromRgb(series.colour).name(),
             QString::fromStdString(units.name).toHtmlEscaped(), value);
}

}  // namespace

QString figure_readout(const figure::Figure& figure, double x,
                       const estimate::SamplesOrigin* origin) {
    QStringList lines;
    for (const figure::Panel& panel : figure.panels)
        for (const figure::Series& series : panel.series) {
            // A map's cell is named where the cursor stands on it.
            if (series.x.empty() || panel.map) continue;
            if (series.mark) {
                lines << QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2 at %3")
                             .arg(QColor::fromRgb(series.colour).name(),
                                  QString::fromStdString(series.name),
                                  text_number(axis_value(figure, series.x.front())));
                continue;
            }
            std::size_t nearest = 0;
            for (std::size_t i = 1; i < series.x.size(); ++i)
                if (std::abs(series.x[i] - x) < std::abs(series.x[nearest] - x)) nearest = i;
            const double y = series.y[nearest];
            const QString value = std::isnan(y) ? QStringLiteral(": no samples within reach")
                                                : QStringLiteral(" = %1").arg(text_number(y));
            lines << QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2%3 &nbsp;(%4)")
                         .arg(QColor::fromRgb(series.colour).name(),
                              QString::fromStdString(series.name), value,
                              QString::fromStdString(panel.y_title).toHtmlEscaped());
            if (const QString per_value = per_value_line(series, nearest, origin);
                !per_value.isEmpty())
                lines << per_value;
        }
    if (lines.isEmpty()) return {};
    lines.prepend(
        QStringLiteral("%1 = %2").arg(QString::fromStdString(figure.x_title).toHtmlEscaped(),
                                      text_number(axis_value(figure, x))));
    return "<p style=\"white-space:pre\">" + lines.join("<br>") + "</p>";
}

QString figure_ranges(const figure::Figure& figure) {
    QStringList parts = {QStringLiteral("%1 from %2 to %3")
                             .arg(QString::fromStdString(figure.x_title),
                                  text_number(axis_value(figure, figure.x_lo)),
                                  text_number(axis_value(figure, figure.x_hi)))};
    for (const figure::Panel& panel : figure.panels)
        if (panel.map && panel.map->y_edges.size() >= 2)
            // A map's rows are spreads on a log axis.
            parts << QStringLiteral("%1 from %2 to %3")
                         .arg(QString::fromStdString(panel.y_title),
                              text_number(std::exp(panel.map->y_edges.front())),
                              text_number(std::exp(panel.map->y_edges.back())));
        else if (const auto range = value_range(panel))
            parts << QStringLiteral("%1 from %2 to %3")
                         .arg(QString::fromStdString(panel.y_title), text_number(range->first),
                              text_number(range->second));
    return parts.join("; ");
}
