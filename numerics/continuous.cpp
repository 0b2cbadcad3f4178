#include "numerics/continuous.h"

#include <cmath>

#include "canvas/plot.h"
#include "numerics/normdist.h"
#include "numerics/real.h"
#include "numerics/testing.h"

namespace continuous {

namespace {

using canvas::pixel;

constexpr int cont_steps = 200;

// Numerator factor, the two radii under the logarithm, last numerator
// factor, factor and divisor of the result.
constexpr std::array<double, 6> ihx_constants = {846.0, 0.021, 0.0182, 20.0, 0.37, 1275.0};

// The picture every plot of the page draws on.
canvas::Target cont_target;

// The plotted part of the plane: x from -0.5 to 0.5 across the picture, y
// from -0.1 to 1.1 up it; the delta's scale reaches its sensed peak.
struct Window {
    canvas::Axis columns, rows;
};

Window window_of(int type, double sigma) {
    const double x_min = -0.5, x_max = 0.5, y_min = -0.1;
    double y_max = 1.1;
    if (type == 7 || type == 8) y_max = 1 / (std::sqrt(2 * numerics::kPi) * sigma) + 0.1L;
    return {canvas::Axis::across(x_min, x_max - static_cast<long double>(x_min),
                                 cont_target.width() - 1),
            canvas::Axis::down_from(y_max, y_max - static_cast<long double>(y_min),
                                    cont_target.height() - 1)};
}

// The exact delta's line through the origin, from the top edge down to the
// zero line, where the pen is left. The zero curve is drawn from there, so
// the picture is the one of a spike drawn before every point of it.
void draw_spike(canvas::Picture& image, const Window& w) {
    const int x_c = w.columns(0);
    image.move_to(x_c, 0);
    image.line_to(x_c, w.rows(0));
}

// The electron: a table of 240 steps h in c up to R, which is also the top
// of the value scale; curve points every 1/5 in r up to 8 at the right edge.
constexpr double electron_R = 6.0;
constexpr double electron_h = 0.025;
constexpr int electron_points = electron_points_per_unit * electron_range;
constexpr double electron_dr = 1.0L / electron_points_per_unit;
constexpr double electron_r_scale = electron_range;

double electron_r(int n) { return (n - 1) * static_cast<long double>(electron_dr); }

void electron_ticks(canvas::Picture& image) {
    const int bottom = cont_target.height() - 1;
    const int tick_top = pixel((cont_target.height() - 1) * 0.99L);
    for (int n = 1; n <= electron_range; ++n) {  // r = 0 .. 7; r = 8 has none
        const int x =
            pixel(static_cast<long double>(n - 1) / electron_range * (cont_target.width() - 1));
        image.move_to(x, bottom);
        image.line_to(x, tick_top);
    }
    const int tick_right = pixel((cont_target.width() - 1) * 0.01L);
    for (int n = 1; n <= 6; ++n) {  // V = 6 .. 1; V = 0 has none
        const int y = pixel(static_cast<long double>(n - 1) / 6 * (cont_target.height() - 1));
        image.move_to(0, y);
        image.line_to(tick_right, y);
    }
}

// One of the electron's curves, from point `first` (r = (first - 1) / 5) to
// r = 7.8. A value V lies on row Round((1 - V / R) (H - 1)); values above R
// give rows above the picture, which the canvas clips.
template <class Value>
void electron_curve(canvas::Picture& image, const char* name, std::uint8_t colour, int first,
                    const Value& value_at) {
    canvas::Curve curve{name, colour, {}};
    for (int n = first; n <= electron_points; ++n) {
        const double r = electron_r(n);
        curve.points.push_back({r, value_at(r)});
    }
    const canvas::Axis heights = canvas::Axis::down_from(1, 1, cont_target.height() - 1);
    canvas::draw_curve(image, std::move(curve),
                       canvas::Axis::across(0, electron_r_scale, cont_target.width() - 1),
                       [&](double v) { return heights(v / static_cast<long double>(electron_R)); });
}

}  // namespace

void cont_set_target(canvas::Picture& image) { cont_target = canvas::Target(image); }

void plot_continuous(int type, double spread) {
    canvas::Picture* image = cont_target.get();
    if (type < 1 || type > 8 || !numerics::drawable_length(spread) || !image) return;
    const double sigma = spread;
    const auto cont_gauss_density = [sigma](double x) -> double {
        const long double u = x / static_cast<long double>(sigma);
        return std::exp(u * u * -0.5L) / (std::sqrt(2 * numerics::kPi) * sigma);
    };
    const auto cont_gauss_cdf = [sigma](double x) -> double {
        const double u = x / static_cast<long double>(sigma);
        return normdist::normal_cdf(u);
    };

    canvas::Curve curve{type % 2 == 1 ? "exact" : "sensed",
                        type % 2 == 1 ? std::uint8_t{15} : std::uint8_t{1},
                        std::vector<canvas::CurvePoint>(cont_steps + 1)};
    for (int i = 0; i <= cont_steps; ++i) {
        // x runs from -1 to 1; the fifty points on each side beyond +-0.5
        // fall outside the picture and are clipped.
        const double x = (i - cont_steps / 2) * 0.01L;
        const long double two_x = 2.0L * x;
        double y = 0;
        switch (type) {
            case 1:
                y = two_x * two_x;
                break;
            case 2:
                y = two_x * two_x + 2.0L * sigma * (2.0L * sigma);
                break;
            case 3:
                y = std::fabs(two_x);
                break;
            case 4: {
                // The mean of |2(x + sigma Z)|, with Phi(x/s) - Phi(-x/s)
                // taken as two values of the approximation.
                const double p1 = cont_gauss_cdf(x);
                const double p2 = cont_gauss_cdf(-x);
                const double a = (p1 - static_cast<long double>(p2)) * two_x;
                const double d = cont_gauss_density(x);
                y = static_cast<long double>(sigma) * sigma * 4 * d + a;
                break;
            }
            case 5:
                y = x > 0 ? 1 : 0;
                break;
            case 6:
                y = cont_gauss_cdf(x);
                break;
            case 8:
                y = cont_gauss_density(x);
                break;
            case 7:  // zero; the spike is drawn below
                break;
        }
        curve.points[i] = {x, y};
    }

    const Window w = window_of(type, sigma);
    canvas::set_colour(*image, curve.colour);
    if (type == 7) draw_spike(*image, w);
    canvas::draw_curve(*image, std::move(curve), w.columns, w.rows);
}

TElectronTable electron_table() {
    constexpr int M = electron_table_steps;
    TElectronTable table{};
    // Integrand exp(a)/a from a = -R^2/2 upwards, each step taken at the
    // geometric mean of its ends (negative, as the ends are).
    double acc = 0;
    double a_prev = electron_R * electron_R * -0.5L;
    table[M] = acc;
    for (int i = 1; i <= M - 1; ++i) {
        const double x = i * static_cast<long double>(electron_h) - electron_R;
        const double a_old = a_prev;
        const double a = static_cast<long double>(x) * x * -0.5L;
        a_prev = a;
        const double da = static_cast<long double>(a) - a_old;
        const double g = -std::sqrt(static_cast<long double>(a) * a_old);
        acc = acc + std::exp(static_cast<long double>(g)) / g * da;
        table[M - i] = -acc;
    }
    return table;
}

double electron_sensed(const TElectronTable& table, double r) {
    double acc = 0;
    for (int k = 1; k <= electron_table_steps; ++k) {
        const double c = k * static_cast<long double>(electron_h);
        const double f = (std::exp(static_cast<long double>(c) * r) +
                          std::exp(-static_cast<long double>(c) * r)) *
                         table[k];
        // The first term weighs 1.5 h, not the trapezoid's 0.5 h: the curve
        // at r = 0 is 4.9379 with it.
        if (k == 1) acc = 0.5L * f * electron_h;
        acc = static_cast<long double>(f) * electron_h + acc;
    }
    return std::exp(-static_cast<long double>(r) * r / 2) * acc;
}

void plot_electron(bool exact, bool sensed) {
    canvas::Picture* image = cont_target.get();
    if (!image) return;
    const TElectronTable table = electron_table();
    canvas::clear_plot(*image);
    electron_ticks(*image);
    if (sensed)
        electron_curve(*image, "sensed", 1, 1, [&](double r) { return electron_sensed(table, r); });
    const double K = std::sqrt(2 * numerics::kPi) * 2;
    // K (1/r^2 + 1/r^4), the inverse square plus half its Laplacian, from r = 0.8.
    if (sensed)
        electron_curve(*image, "asymptotic", 0, electron_points_per_unit, [K](double r) -> double {
            const long double r2 = static_cast<long double>(r) * r;
            return (1 / r2 + 1) * (K / r2);
        });
    // K / r^2 from r = 1.
    if (exact)
        electron_curve(*image, "exact", 15, electron_points_per_unit + 1,
                       [K](double r) -> double { return K / (static_cast<long double>(r) * r); });
}

double critical_mass_flow() {
    const auto& [numerator, outer, inner, last, factor, divisor] = ihx_constants;
    // Steady heat flow through a tube wall: 2 pi k L / ln(r_outer / r_inner).
    const long double L = std::log(static_cast<long double>(outer) / inner);
    const double Q = static_cast<long double>(numerator) * 2 * numerics::kPi * last / L;
    return static_cast<long double>(factor) * Q / divisor;
}

void reset() { cont_target = {}; }

}  // namespace continuous
