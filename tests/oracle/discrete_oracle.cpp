#include "oracle/discrete_oracle.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/real.h"

namespace oracle::discrete {

namespace {

using canvas::pixel;
using numerics::kPi;

// A Gaussian term below this fraction of its peak is left out.
constexpr long double kGaussianFloor = 1e-9L;
// Scale of the Cauchy density and length of the guitar string, stored doubles.
constexpr double kCauchyScale = 1.0 / 7;
constexpr double kStringLength = 4.0 / 3;
// Stops 0 and n of the Cauchy type stand for the infinite end quantiles; they
// never come within the cutoff of the picture.
constexpr double kCauchySentinel = 1e9;
// Two octaves of frets in equal temperament.
constexpr int kGuitarStops = 24;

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
};

State state;

// The divisor of both sensed sums: the square root of sigma * sqrt(2 pi).
long double gaussian_divisor() { return std::sqrt(state.spread * std::sqrt(2 * kPi)); }

// x = i / W, the position of pixel column i, passed on as a double.
double column_position(int i) { return static_cast<long double>(i) / state.plot_width; }

// The real root of k (k + 1) / 2 = m. 8m + 1 is formed in 64 bits: the count
// has no upper bound, and from 2^28 on it no longer fits in 32.
long double inverse_triangular(std::int64_t m) {
    return (std::sqrt(static_cast<long double>(8 * m + 1)) - 1) / 2;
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

void plot_scaled(numerics::TRealFunc curve, std::uint8_t colour, bool clear) {
    assert(state.plot_image);
    canvas::Picture& image = *state.plot_image;
    if (clear) image.fill_rect(0, 0, state.plot_width, state.plot_height);
    const std::vector<long double> f = column_values(curve);
    const double m = grid_maximum(f);
    // H / m: a curve that is 0 over the whole grid has no scale.
    if (m == 0) throw numerics::ActionError::division_by_zero();
    const double s = state.plot_height / static_cast<long double>(m);
    image.move_to(0, pixel((m - f[0]) * s));
    state.plot_image->set_pen_colour(canvas::plot_colours[colour]);
    for (int i = 1; i <= state.plot_width; ++i)
        image.line_to(i, pixel((m - f[i]) * s));
}

double stop_position(std::int64_t i) {
    const int n = state.samples_count;
    switch (state.density_type) {
        case 1: {  // the i/n quantiles of the Cauchy distribution
            if (i == 0) return -kCauchySentinel;
            if (i == n) return kCauchySentinel;
            const double angle = kPi * (static_cast<long double>(i) / n - 0.5L);
            return static_cast<double>(std::tan(static_cast<long double>(angle)) * kCauchyScale +
                                       0.5L);
        }
        case 2: {  // frets of a string of length 4/3, measured from the nut
            const double e = std::exp(static_cast<long double>(i) * std::log(0.5L) / 12);
            return static_cast<double>((1 - static_cast<long double>(e)) * kStringLength);
        }
        default: {  // linear: stops at the inverse triangular numbers
            const double k_n = inverse_triangular(n);
            return static_cast<double>(inverse_triangular(i) / k_n);
        }
    }
}

void draw_stops() {
    assert(state.plot_image);
    canvas::Picture& image = *state.plot_image;
    const int w = state.plot_width, h = state.plot_height;
    image.fill_rect(0, 0, w, h);
    image.set_pen_colour(canvas::plot_colours[5]);
    // 64-bit throughout: the count has no upper bound and the Cauchy sentinels
    // give columns of +-5.32e11; those off the picture are skipped unconverted.
    for (std::int64_t i = 0; i <= state.samples_count; ++i) {
        const std::int64_t column = std::llrint(static_cast<long double>(stop_position(i)) * w);
        if (column < 0 || column > w - 1) continue;
        const int c = static_cast<int>(column);
        image.move_to(c, h - 1);
        image.line_to(c, h - 7);
    }
}

long double exact_stop_density(double x) {
    switch (state.density_type) {
        case 1: {
            const long double u = (x - 0.5L) / kCauchyScale;
            return static_cast<double>((1 / (1 + u * u)) / (kPi * kCauchyScale));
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
        if (std::fabs(gap) / state.spread > state.cutoff) continue;  // at exactly c sigma: kept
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
    state.cutoff = std::sqrt(2 * std::log(1.0L / kGaussianFloor));
    state.angular_frequency = 2 * kPi / state.sample_distance;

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
    if (item == 0) plot_scaled(sensed_comb, 0, true);
    if (item == 1) plot_scaled(comb_fourier_series, 1, true);
}

void plot_stop_density(int density_type, int mode) {
    assert(state.plot_image);
    state.density_type = density_type;
    if (density_type == 2) state.samples_count = kGuitarStops;
    draw_stops();
    state.plot_image->update();  // the ticks show while the curves are computed
    if (mode == 0) return;
    if (mode == 1 || mode == 3) plot_scaled(exact_stop_density, 6, false);
    if (mode == 2 || mode == 3) plot_scaled(sensed_stop_density, 5, false);
    state.plot_image->update();
}

}  // namespace oracle::discrete
