#include "oracle/discrete_oracle.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/real.h"

namespace oracle::discrete {

namespace {

using canvas::pixel;

constexpr long double pi = std::numbers::pi_v<long double>;

// A Gaussian term is left out where its weight exp(-u^2 / 2), u the distance
// in spreads, has fallen below 10^-9 of its peak: beyond u^2 = 2 ln 10^9.
constexpr int kDecadesKept = 9;

// The Cauchy density is centred on 1/2; its scale, the half width at half
// height, is a stored double.
constexpr double kCauchyScale = 1.0 / 7;

// The guitar's stops are the frets of two octaves, twelve to the octave in
// equal temperament, measured from the nut; the string is as long as puts
// the last fret at exactly 1, L (1 - 2^-2) = 1, and is a stored double.
constexpr int kFretsPerOctave = 12;
constexpr int kOctaves = 2;
constexpr int kFrets = kOctaves * kFretsPerOctave;
constexpr double kStringLength = 1 / (1 - 1.0L / (1 << kOctaves));

struct State {
    canvas::Picture* plot_image = nullptr;
    int plot_width = 0;
    int plot_height = 0;
    double spread = 0.0;
    double sample_distance = 0.0;
    int samples_count = 0;
    double cutoff = 0.0;
    double angular_frequency = 0.0;
    int fourier_terms = 0;
    // Element k = 1 .. N is the k-th cosine coefficient; element 0 is unused.
    std::vector<double> fourier_coefficients;
    int density_type = 0;
    // The curves on the picture that was last filled whole.
    canvas::PictureHandle drawn_on;
    std::vector<DrawnCurve> drawn;
};

State state;

void fill_whole(canvas::Picture& image) {
    image.fill_rect(0, 0, state.plot_width, state.plot_height);
    state.drawn_on = image.handle();
    state.drawn.clear();
}

// The divisor of both sensed sums: the square root of sigma * sqrt(2 pi).
long double gaussian_divisor() { return std::sqrt(state.spread * std::sqrt(2 * pi)); }

// x = i / W, the position of pixel column i, passed on as a double.
double column_position(int i) { return static_cast<long double>(i) / state.plot_width; }

// The root k >= 0 of k (k + 1) / 2 = m, from the completed square
// (k + 1/2)^2 = 2m + 1/4; 2m + 1/4 is exact for any count.
long double triangular_root(std::int64_t m) {
    return std::sqrt(2 * static_cast<long double>(m) + 0.25L) - 0.5L;
}

long double sensed_comb(double x) {
    const long double d = state.sample_distance;
    const long double reach = static_cast<long double>(state.cutoff) * state.spread;
    const auto a = static_cast<std::int64_t>((x - reach) / d);
    const auto b = static_cast<std::int64_t>((x + reach) / d);
    double sum = 0.0;
    for (std::int64_t j = a - 1; j <= b + 1; ++j) {
        const double tooth = static_cast<long double>(j) * state.sample_distance;
        const long double u = (x - static_cast<long double>(tooth)) / state.spread;
        sum = sum + std::exp(-0.5L * (u * u));
    }
    return static_cast<double>(sum / gaussian_divisor());
}

long double comb_fourier_series(double x) {
    double sum = 0.0;
    for (int k = 1; k <= state.fourier_terms; ++k) {
        const long double k_omega = static_cast<long double>(k) * state.angular_frequency;
        sum = sum + state.fourier_coefficients[static_cast<std::size_t>(k)] * std::cos(k_omega * x);
    }
    const long double d = state.sample_distance;
    return static_cast<double>(1 / d + sum / (d / 2));
}

// f at x = i / W for i = 0 .. W. The plotter asks for each of the first W
// values twice, for the maximum and for the polyline; f depends on x and the
// state alone, so each value is computed once and used for both.
std::vector<long double> column_values(numerics::TRealFunc f) {
    std::vector<long double> v;
    for (int i = 0; i <= state.plot_width; ++i)
        v.push_back(f(column_position(i)));
    return v;
}

double grid_maximum(const std::vector<long double>& f) {
    double m = static_cast<double>(f[0]);
    for (int i = 1; i <= state.plot_width - 1; ++i) {
        const long double v = f[i];
        if (v > m) m = static_cast<double>(v);
    }
    return m;
}

void plot_scaled(numerics::TRealFunc curve, std::uint8_t colour, bool clear, const char* name) {
    assert(state.plot_image);
    canvas::Picture& image = *state.plot_image;
    if (clear) fill_whole(image);
    const std::vector<long double> f = column_values(curve);
    const double m = grid_maximum(f);
    // H / m: a curve that is 0 over the whole grid has no scale.
    if (m == 0) throw numerics::ActionError::division_by_zero();
    const double s = state.plot_height / static_cast<long double>(m);
    DrawnCurve drawn{name, colour, {}, {}, {}};
    for (int i = 0; i <= state.plot_width; ++i) {
        drawn.x.push_back(column_position(i));
        drawn.value.push_back(static_cast<double>(f[i]));
        drawn.row.push_back(pixel((m - f[i]) * s));
    }
    image.move_to(0, drawn.row[0]);
    state.plot_image->set_pen_colour(canvas::plot_colours[colour]);
    for (int i = 1; i <= state.plot_width; ++i)
        image.line_to(i, drawn.row[i]);
    state.drawn.push_back(std::move(drawn));
}

// The q = i / n quantile of the Cauchy distribution: 1/2 + s tan(pi (q - 1/2)),
// the angle stored as a double. Those at 0 and 1 are infinite.
double cauchy_quantile(std::int64_t i, int n) {
    if (i == 0) return -std::numeric_limits<double>::infinity();
    if (i == n) return std::numeric_limits<double>::infinity();
    const double angle = pi * (static_cast<long double>(i) / n - 0.5L);
    return static_cast<double>(0.5L + kCauchyScale * std::tan(static_cast<long double>(angle)));
}

// Fret i of the string, at L (1 - 2^(-i / 12)) from the nut, 2^(-i / 12)
// stored as a double.
double fret(std::int64_t i) {
    const double e = std::exp2(-static_cast<long double>(i) / kFretsPerOctave);
    return static_cast<double>((1 - static_cast<long double>(e)) * kStringLength);
}

// Stops at the inverse triangular numbers, so that the number of stops left
// of x grows as x^2; stop n at 1, by k(n) stored as a double.
double linear_stop(std::int64_t i, int n) {
    const double k_n = triangular_root(n);
    return static_cast<double>(triangular_root(i) / k_n);
}

double stop_position(std::int64_t i) {
    switch (state.density_type) {
        case 1:
            return cauchy_quantile(i, state.samples_count);
        case 2:
            return fret(i);
        default:
            return linear_stop(i, state.samples_count);
    }
}

void draw_stops() {
    assert(state.plot_image);
    canvas::Picture& image = *state.plot_image;
    const int w = state.plot_width, h = state.plot_height;
    fill_whole(image);
    image.set_pen_colour(canvas::plot_colours[5]);
    // The column stays a real until it is known to lie on the picture: the
    // count has no upper bound, and the Cauchy end stops are infinite.
    for (std::int64_t i = 0; i <= state.samples_count; ++i) {
        const long double column = std::nearbyint(static_cast<long double>(stop_position(i)) * w);
        if (!(column >= 0 && column <= w - 1)) continue;
        const int c = static_cast<int>(column);
        image.move_to(c, h - 1);
        image.line_to(c, h - 7);
    }
}

// The densities themselves, each rounded to a double.
long double exact_stop_density(double x) {
    switch (state.density_type) {
        case 1: {
            const long double u = (x - 0.5L) / kCauchyScale;
            return static_cast<double>(1 / (pi * kCauchyScale * (1 + u * u)));
        }
        case 2:
            return static_cast<double>(1 / (kStringLength - static_cast<long double>(x)));
        default:  // linear
            return x;
    }
}

long double sensed_stop_density(double x) {
    double sum = 0.0;
    for (std::int64_t i = 0; i <= state.samples_count; ++i) {
        const double p = stop_position(i);
        const long double gap = x - static_cast<long double>(p);
        // At exactly c sigma: kept. The Cauchy end stops, at infinity, never are.
        if (std::fabs(gap) / state.spread > state.cutoff) continue;
        const long double u = gap / state.spread;
        sum = sum + std::exp(-0.5L * (u * u));
    }
    return static_cast<double>(sum / gaussian_divisor());
}

}  // namespace

void discrete_setup(int samples_count, canvas::Picture& image, double spread, double distance) {
    state.plot_image = &image;
    state.plot_width = image.width();
    state.plot_height = image.height();
    state.spread = spread;
    if (distance == 0) distance = state.plot_width;
    state.samples_count = samples_count == 0 ? 1 : samples_count;
    state.sample_distance = distance / static_cast<long double>(state.samples_count);
    state.cutoff = std::sqrt(2 * kDecadesKept * std::log(10.0L));  // exp(-c^2 / 2) = 10^-9
    state.angular_frequency = 2 * pi / state.sample_distance;

    // A negative count makes d, omega and N negative; N = -1 still leaves a
    // valid (empty) table. The length is checked before anything is allocated.
    const long double terms =
        static_cast<long double>(state.cutoff) / state.angular_frequency / state.spread;
    const std::int64_t n_terms = std::llrint(terms);
    assert(n_terms >= INT32_MIN && n_terms <= INT32_MAX);
    state.fourier_terms = static_cast<int>(n_terms);
    if (n_terms + 1 < 0) throw numerics::ActionError::range_check();

    state.fourier_coefficients.resize(static_cast<std::size_t>(n_terms + 1));
    for (int k = 1; k <= state.fourier_terms; ++k) {
        const long double t = static_cast<long double>(k) * state.angular_frequency * state.spread;
        state.fourier_coefficients[static_cast<std::size_t>(k)] = std::exp(-(t * t) / 2);
    }
}

void plot_comb(int item) {
    if (item == 0) plot_scaled(sensed_comb, 0, true, "sensed");
    if (item == 1) plot_scaled(comb_fourier_series, 1, true, "fourier_series");
}

void plot_stop_density(int density_type, int mode) {
    assert(state.plot_image);
    state.density_type = density_type;
    if (density_type == 2) state.samples_count = kFrets;
    draw_stops();
    state.plot_image->update();  // the ticks show while the curves are computed
    if (mode == 0) return;
    if (mode == 1 || mode == 3) plot_scaled(exact_stop_density, 6, false, "exact");
    if (mode == 2 || mode == 3) plot_scaled(sensed_stop_density, 5, false, "sensed");
    state.plot_image->update();
}

std::vector<DrawnCurve> drawn_curves(const canvas::Picture& picture) {
    if (state.drawn_on.get() != &picture) return {};
    return state.drawn;
}

}  // namespace oracle::discrete
