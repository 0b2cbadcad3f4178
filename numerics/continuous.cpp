#include "numerics/continuous.h"

#include <cmath>

#include "canvas/plot.h"
#include "numerics/normdist.h"
#include "numerics/real.h"

namespace continuous {

namespace {

using canvas::pixel;

constexpr long double kTwoPi = 6.283185307179586477L;
constexpr int cont_steps = 200;

// Numerator factor, the two radii under the logarithm, last numerator
// factor, factor and divisor of the result.
constexpr std::array<double, 6> ihx_constants = {846.0, 0.021, 0.0182, 20.0, 0.37, 1275.0};

canvas::Picture* cont_image = nullptr;
int cont_width = 0;
int cont_height = 0;

// A picture to draw on, with pixels.
bool has_target() { return cont_image && cont_width > 0 && cont_height > 0; }

// The plotted part of the plane; the delta's scale reaches its sensed peak.
struct Window {
    double x_min, x_max, y_min, y_max;

    int column(double x) const {
        return pixel((x - static_cast<long double>(x_min)) /
                     (x_max - static_cast<long double>(x_min)) * (cont_width - 1));
    }
    int row(double y) const {
        return pixel((y_max - static_cast<long double>(y)) /
                     (y_max - static_cast<long double>(y_min)) * (cont_height - 1));
    }
};

Window window_of(int type, double sigma) {
    Window w{-0.5, 0.5, -0.1, 1.1};
    if (type == 7 || type == 8) w.y_max = 1 / (std::sqrt(kTwoPi) * sigma) + 0.1L;
    return w;
}

// The exact line through the origin, up to the top edge, and the pen left
// at its foot on the zero line.
void draw_spike(const Window& w) {
    const int x_c = w.column(0);
    cont_image->move_to(x_c, 0);
    cont_image->line_to(x_c, w.row(0));
}

// The pen's path through the points of one curve.
void polyline_point(bool first, int x, int y) {
    if (first)
        cont_image->move_to(x, y);
    else
        cont_image->line_to(x, y);
}

// The electron: a table of 240 steps h in c up to R, which is also the top
// of the value scale; curve points every 1/5 in r up to 8 at the right edge.
constexpr double electron_R = 6.0;
constexpr double electron_h = 0.025;
constexpr int electron_points = electron_points_per_unit * electron_range;
constexpr double electron_dr = 1.0L / electron_points_per_unit;
constexpr double electron_r_scale = electron_range;

double electron_r(int n) { return (n - 1) * static_cast<long double>(electron_dr); }

// Values above R give rows above the picture; the canvas clips them.
void electron_point(bool first, double r, double v) {
    const int x = pixel(r / static_cast<long double>(electron_r_scale) * (cont_width - 1));
    const int y = pixel((1 - v / static_cast<long double>(electron_R)) * (cont_height - 1));
    polyline_point(first, x, y);
}

void electron_ticks() {
    const int bottom = cont_height - 1;
    const int tick_top = pixel((cont_height - 1) * 0.99L);
    for (int n = 1; n <= electron_range; ++n) {  // r = 0 .. 7; r = 8 has none
        const int x = pixel(static_cast<long double>(n - 1) / electron_range * (cont_width - 1));
        cont_image->move_to(x, bottom);
        cont_image->line_to(x, tick_top);
    }
    const int tick_right = pixel((cont_width - 1) * 0.01L);
    for (int n = 1; n <= 6; ++n) {  // V = 6 .. 1; V = 0 has none
        const int y = pixel(static_cast<long double>(n - 1) / 6 * (cont_height - 1));
        cont_image->move_to(0, y);
        cont_image->line_to(tick_right, y);
    }
}

void sensed_electron(const TElectronTable& table) {
    canvas::set_colour(1);
    for (int n = 1; n <= electron_points; ++n) {
        const double r = electron_r(n);
        electron_point(n == 1, r, electron_sensed(table, r));
    }
}

// K (1/r^2 + 1/r^4), the inverse square plus half its Laplacian, from r = 0.8.
void asymptotic_electron(double K) {
    canvas::set_colour(0);
    for (int n = electron_points_per_unit; n <= electron_points; ++n) {
        const double r = electron_r(n);
        const long double r2 = static_cast<long double>(r) * r;
        const double v = (1 / r2 + 1) * (K / r2);
        electron_point(n == electron_points_per_unit, r, v);
    }
}

// K / r^2 from r = 1.
void exact_electron(double K) {
    canvas::set_colour(15);
    for (int n = electron_points_per_unit + 1; n <= electron_points; ++n) {
        const double r = electron_r(n);
        const double v = K / (static_cast<long double>(r) * r);
        electron_point(n == electron_points_per_unit + 1, r, v);
    }
}

}  // namespace

void cont_set_target(canvas::Picture& image) {
    cont_image = &image;
    cont_width = image.width();
    cont_height = image.height();
}

void plot_continuous(int type, double spread) {
    if (type < 1 || type > 8 || !numerics::drawable_length(spread) || !has_target()) return;
    const double sigma = spread;
    const auto cont_gauss_density = [sigma](double x) -> double {
        const long double u = x / static_cast<long double>(sigma);
        return std::exp(u * u * -0.5L) / (std::sqrt(kTwoPi) * sigma);
    };
    const auto cont_gauss_cdf = [sigma](double x) -> double {
        const double u = x / static_cast<long double>(sigma);
        return normdist::normal_cdf(u);
    };

    const Window w = window_of(type, sigma);
    canvas::set_colour(type % 2 == 1 ? 15 : 1);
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
        // Every line of the zero curve starts at the spike's foot, so the
        // spike and the whole zero line are drawn whichever way x runs.
        if (type == 7) draw_spike(w);
        polyline_point(i == 0, w.column(x), w.row(y));
    }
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
    if (!has_target()) return;
    const TElectronTable table = electron_table();
    canvas::clear_plot();
    electron_ticks();
    if (sensed) sensed_electron(table);
    const double K = std::sqrt(kTwoPi) * 2;
    if (sensed) asymptotic_electron(K);
    if (exact) exact_electron(K);
}

double critical_mass_flow() {
    const auto& [numerator, outer, inner, last, factor, divisor] = ihx_constants;
    // Steady heat flow through a tube wall: 2 pi k L / ln(r_outer / r_inner).
    const long double L = std::log(static_cast<long double>(outer) / inner);
    const double Q = static_cast<long double>(numerator) * 2 * numerics::kPi * last / L;
    return static_cast<long double>(factor) * Q / divisor;
}

void reset() {
    cont_image = nullptr;
    cont_width = cont_height = 0;
}

}  // namespace continuous
