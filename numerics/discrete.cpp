#include "numerics/discrete.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/gauss_sums.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"
#include "numerics/real.h"
#include "numerics/testing.h"

namespace discrete {

namespace {

using canvas::pixel;
using numerics::kPi;

// Scale of the Cauchy density and length of the guitar string, stored doubles.
constexpr double kCauchyScale = 1.0 / 7;
constexpr double kStringLength = 4.0 / 3;
// Stops 0 and n of the Cauchy type stand for the infinite end quantiles; they
// never come within the cutoff of the picture.
constexpr double kCauchySentinel = 1e9;
// Two octaves of frets in equal temperament.
constexpr int kGuitarStops = 24;

// 2 pi in two doubles: a whole number of turns (up to 2^11) times the high
// part is exact in extended precision, and the part left out is below 1e-32.
constexpr double kTurnHigh = 6.283185307179586;
constexpr double kTurnLow = 2.4492935982947064e-16;

struct State {
    canvas::Target plot;
    double spread = 0.0;
    double sample_distance = 0.0;
    int samples_count = 0;
    double cutoff = 0.0;
    double angular_frequency = 0.0;
    int fourier_terms = 0;
    // Element k = 1 .. N is the k-th cosine coefficient; element 0 is unused.
    std::vector<double> fourier_coefficients;
    int density_type = 0;
    // Positions of stops 0 .. n, computed once per drawing of a stop density.
    std::vector<double> stop_positions;
};

State state;

// The divisor of both sensed sums: the square root of sigma * sqrt(2 pi).
long double gaussian_divisor() { return std::sqrt(state.spread * std::sqrt(2 * kPi)); }

// x = i / W, the position of pixel column i, passed on as a double.
double column_position(int i) { return static_cast<long double>(i) / state.plot.width(); }

// The real root of k (k + 1) / 2 = m. 8m + 1 is formed in 64 bits: the count
// has no upper bound, and from 2^28 on it no longer fits in 32.
long double inverse_triangular(std::int64_t m) {
    return (std::sqrt(static_cast<long double>(8 * m + 1)) - 1) / 2;
}

// For every column x, the sum of exp(-((x - p) / sigma)^2 / 2) over the
// centres p of its window, added in increasing order of the centres.
std::vector<double> gaussian_sums(std::span<const double> x, std::span<const double> centres,
                                  const numerics::Windows& windows, double sigma) {
    std::vector<double> sums(x.size());
    numerics::gauss_window_sums({centres, x, windows.first, windows.last, sigma},
                                numerics::GaussLiteral::density, {sums, {}, {}});
    return sums;
}

// The first index in [0, count) where pred fails; pred holds on a prefix.
template <class Pred>
std::int64_t prefix_end(std::int64_t count, Pred pred) {
    std::int64_t lo = 0, hi = count;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (pred(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The stop test of the literal sum: a stop at exactly c sigma is kept.
bool beyond_cutoff(long double gap) { return std::fabs(gap) / state.spread > state.cutoff; }

// cos of an angle of the series: whole turns are taken off in extended
// precision, the rest (within pi) goes to the double cosine.
double cos_of_turns(long double angle) {
    const auto turns = static_cast<long double>(std::llrint(angle / (2 * kPi)));
    const long double rest = (angle - turns * kTurnHigh) - turns * kTurnLow;
    return std::cos(static_cast<double>(rest));
}

long double series_at(double x) {
    double sum = 0.0;
    for (int k = 1; k <= state.fourier_terms; ++k) {
        const long double k_omega = static_cast<long double>(k) * state.angular_frequency;
        sum = sum + state.fourier_coefficients[static_cast<std::size_t>(k)] *
                        static_cast<long double>(cos_of_turns(k_omega * x));
    }
    const long double d = state.sample_distance;
    return static_cast<double>(1 / d + sum / (d / 2));
}

long double exact_at(double x) {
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

void scale_to_values(std::span<const double> sums, std::span<double> value) {
    for (std::size_t i = 0; i < sums.size(); ++i)
        value[i] = static_cast<double>(sums[i] / gaussian_divisor());
}

}  // namespace

void discrete_setup(int samples_count, canvas::Picture& image, double spread, double distance) {
    const bool drawable = image.width() > 0 && image.height() > 0 &&
                          numerics::drawable_length(spread) &&
                          (distance == 0 || numerics::drawable_length(distance));
    if (!drawable) {
        state = State{};  // no target: the plots that follow draw nothing
        return;
    }
    // Every value is formed first and stored once the table has its room,
    // so a set-up that fails leaves the last one as it was.
    if (distance == 0) distance = image.width();
    const int n = samples_count == 0 ? 1 : samples_count;
    const double d = distance / static_cast<long double>(n);
    // A Gaussian term beyond c sigma, below kernel_tail of its peak, is left out.
    const double c = numerics::kernel_cutoff(numerics::kernel_tail);
    const double omega = 2 * kPi / d;

    // A negative count makes d, omega and N negative; N = -1 still leaves a
    // valid (empty) table. The length is checked before anything is allocated.
    const long double terms = static_cast<long double>(c) / omega / spread;
    // N + 1 is an Integer length, and k <= N must end: a table beyond that
    // range (from a spread or distance the window never passes) is out of
    // range as much as a negative one.
    if (!(std::fabs(terms) < INT_MAX - 1)) throw numerics::ActionError::range_check();
    const std::int64_t n_terms = std::llrint(terms);
    if (n_terms + 1 < 0) throw numerics::ActionError::range_check();
    numerics::require_memory(static_cast<std::uint64_t>(n_terms + 1), sizeof(double));
    state.fourier_coefficients.resize(static_cast<std::size_t>(n_terms + 1));

    state.plot = canvas::Target(image);
    state.spread = spread;
    state.samples_count = n;
    state.sample_distance = d;
    state.cutoff = c;
    state.angular_frequency = omega;
    state.fourier_terms = static_cast<int>(n_terms);
    state.stop_positions.clear();

    // The exponents -(k omega sigma)^2 / 2 are formed in extended precision
    // and lie above -83; a stop density's table can hold 290 000 of them.
    for (int k = 1; k <= state.fourier_terms; ++k) {
        const long double t = static_cast<long double>(k) * state.angular_frequency * state.spread;
        state.fourier_coefficients[static_cast<std::size_t>(k)] = -(t * t) / 2;
    }
    if (n_terms > 0) numerics::exp_each(std::span(state.fourier_coefficients).subspan(1));
}

// Column i adds the teeth a - 1 .. b + 1, where a and b bound the teeth
// within c sigma of x.
void sensed_comb(std::span<const double> x, std::span<double> value) {
    const long double d = state.sample_distance;
    const long double reach = static_cast<long double>(state.cutoff) * state.spread;
    // The tooth index j is an Integer: a window beyond its range (from a
    // spread or distance the window never passes) is out of range.
    const long double lowest = (x.front() - reach) / d, highest = (x.back() + reach) / d;
    if (!(lowest > INT_MIN + 1 && highest < INT_MAX - 1))
        throw numerics::ActionError::range_check();
    numerics::Windows windows(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        windows.first[i] = static_cast<std::int64_t>((x[i] - reach) / d) - 1;
        windows.last[i] = static_cast<std::int64_t>((x[i] + reach) / d) + 1;
    }
    const std::int64_t j0 = windows.first.front();
    const auto tooth_count = static_cast<std::uint64_t>(windows.last.back() - j0 + 1);
    numerics::require_memory(tooth_count, sizeof(double));
    std::vector<double> teeth(tooth_count);
    for (std::size_t t = 0; t < teeth.size(); ++t)
        teeth[t] =
            static_cast<long double>(j0 + static_cast<std::int64_t>(t)) * state.sample_distance;
    for (std::size_t i = 0; i < x.size(); ++i) {
        windows.first[i] -= j0;
        windows.last[i] -= j0;
    }
    scale_to_values(gaussian_sums(x, teeth, windows, state.spread), value);
}

void comb_fourier_series(std::span<const double> x, std::span<double> value) {
    numerics::for_each_share(static_cast<std::int64_t>(x.size()), 1,
                             [&](std::int64_t begin, std::int64_t end) {
                                 for (std::int64_t i = begin; i < end; ++i)
                                     value[i] = series_at(x[i]);
                             });
}

double grid_maximum(std::span<const double> grid) {
    double m = grid[0];
    for (std::size_t i = 1; i < grid.size(); ++i)
        if (grid[i] > m) m = grid[i];
    return m;
}

void plot_scaled(TCurveFunc f, std::uint8_t colour, bool clear, const char* name) {
    canvas::Picture* image = state.plot.get();
    if (!image) return;
    const int w = state.plot.width();
    if (clear) image->fill_rect(0, 0, w, state.plot.height());
    std::vector<double> x(static_cast<std::size_t>(w) + 1), value(x.size());
    for (int i = 0; i <= w; ++i)
        x[i] = column_position(i);
    f(x, value);
    const double m = grid_maximum(std::span(value).first(static_cast<std::size_t>(w)));
    // H / m: a curve that is 0 over the whole grid has no scale.
    if (m == 0) throw numerics::ActionError::division_by_zero();
    const double s = state.plot.height() / static_cast<long double>(m);

    canvas::Curve curve{name, colour, std::vector<canvas::CurvePoint>(x.size())};
    for (std::size_t i = 0; i < x.size(); ++i)
        curve.points[i] = {x[i], value[i]};
    // Column i holds x = i / W; the grid maximum lands on row 0, the value 0 on row H.
    canvas::draw_curve(*image, std::move(curve), canvas::Axis::across(0, 1, w),
                       canvas::Axis::down_from(m, 1, s));
}

void plot_comb(int item) {
    if (!(state.sample_distance > 0)) return;  // no target, or a negative count
    if (item == 0) plot_scaled(sensed_comb, 0, true, "sensed");
    if (item == 1) plot_scaled(comb_fourier_series, 1, true, "fourier_series");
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
    canvas::Picture* image = state.plot.get();
    if (!image) return;
    const int w = state.plot.width(), h = state.plot.height();
    image->fill_rect(0, 0, w, h);
    // The Cauchy sentinels give columns of +-5.32e11, which saturate and
    // stay off the picture.
    std::vector<int> columns;
    for (const double p : state.stop_positions)
        if (const int c = pixel(static_cast<long double>(p) * w); c >= 0 && c <= w - 1)
            columns.push_back(c);
    canvas::draw_ticks(*image, h, columns);
}

void exact_stop_density(std::span<const double> x, std::span<double> value) {
    for (std::size_t i = 0; i < x.size(); ++i)
        value[i] = exact_at(x[i]);
}

// The stops are in increasing order, so each column's stops within the cutoff
// are a run, found by bisection with the literal stop test at both ends.
void sensed_stop_density(std::span<const double> x, std::span<double> value) {
    const std::vector<double>& p = state.stop_positions;
    const auto count = static_cast<std::int64_t>(p.size());
    numerics::Windows windows(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const auto gap = [&](std::int64_t k) { return x[i] - static_cast<long double>(p[k]); };
        windows.first[i] = prefix_end(count, [&](std::int64_t k) {
            return gap(k) > 0 && beyond_cutoff(gap(k));  // left of x, too far
        });
        windows.last[i] =
            prefix_end(count,
                       [&](std::int64_t k) {
                           return !(gap(k) < 0 && beyond_cutoff(gap(k)));  // not right, too far
                       }) -
            1;
    }
    scale_to_values(gaussian_sums(x, p, windows, state.spread), value);
}

void plot_stop_density(int density_type, int mode) {
    canvas::Picture* image = state.plot.get();
    if (!image || density_type < 0 || density_type > 2) return;
    const int n = density_type == 2 ? kGuitarStops : state.samples_count;
    const std::int64_t stops = std::max<std::int64_t>(0, std::int64_t{n} + 1);
    numerics::require_memory(static_cast<std::uint64_t>(stops), sizeof(double));
    state.stop_positions.resize(static_cast<std::size_t>(stops));
    state.density_type = density_type;
    state.samples_count = n;
    numerics::for_each_share(stops, 1, [](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i)
            state.stop_positions[i] = stop_position(i);
    });
    draw_stops();
    image->update();  // the ticks show while the curves are computed
    if (mode == 0) return;
    if (mode == 1 || mode == 3) plot_scaled(exact_stop_density, 6, false, "exact");
    if (mode == 2 || mode == 3) plot_scaled(sensed_stop_density, 5, false, "sensed");
    image->update();
}

double spread() { return state.spread; }
double sample_distance() { return state.sample_distance; }
int samples_count() { return state.samples_count; }
double cutoff() { return state.cutoff; }
double angular_frequency() { return state.angular_frequency; }
int fourier_terms() { return state.fourier_terms; }
std::span<const double> fourier_coefficients() { return state.fourier_coefficients; }
int density_type() { return state.density_type; }

void reset() { state = State{}; }

}  // namespace discrete
