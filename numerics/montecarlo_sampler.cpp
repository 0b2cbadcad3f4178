// A Monte Carlo run: rejection sampling from a test function on the unit
// square, drawn point by point, then the sorted samples and their ticks.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "canvas/plot.h"
#include "numerics/memory.h"
#include "numerics/montecarlo.h"
#include "numerics/montecarlo_state.h"
#include "numerics/real.h"
#include "numerics/sorted_runs.h"

namespace montecarlo {

namespace {

// Constants of the test functions, stored as doubles.
constexpr double two_peaks_centre = 0.5;
constexpr double two_peaks_width = 1.0 / 6;
constexpr double more_peaks_centre = 0.5;
constexpr double more_peaks_period = 1.0 / 6;

void draw_test_function(canvas::Picture& image, numerics::TRealFunc f) {
    canvas::Curve curve{"test_function", 15, std::vector<canvas::CurvePoint>(mc_target.width())};
    curve.points[0] = {0.0, static_cast<double>(f(0))};
    for (int c = 1; c <= mc_target.width() - 1; ++c) {
        const double x = static_cast<long double>(c) / (mc_target.width() - 1);
        curve.points[c] = {x, static_cast<double>(f(x))};
    }
    canvas::draw_curve(image, std::move(curve), position_columns(), value_rows());
}

}  // namespace

void mc_set_target(canvas::Picture& image) { mc_target = canvas::Target(image); }

void run_monte_carlo(int count, int item, double sigma) {
    const bool drawable =
        count >= 1 && (item == 0 || item == 1) && numerics::drawable_length(sigma) && target();
    if (!drawable) return;
    draw_samples(item == 0 ? two_peaks : more_peaks, count);
    kernel_sums(mc_target.width(), sigma);
}

long double two_peaks(double x) {
    const long double d = x - static_cast<long double>(two_peaks_centre);
    const long double s = two_peaks_width;
    const long double u = d / s;
    return static_cast<double>(d * d * std::exp(-(u * u) / 2) / (s * s * 2 * std::exp(-1.0L)));
}

long double more_peaks(double x) {
    const long double phase = (x - static_cast<long double>(more_peaks_centre)) * 2 * numerics::kPi;
    return static_cast<double>(0.5L + 0.5L * std::sin(phase / more_peaks_period));
}

double uniform_random() {
    random_state = random_state * 134775813u + 1u;
    return random_state / 4294967296.0;
}

void draw_samples(numerics::TRealFunc f, int count) {
    canvas::Picture* target_image = target();
    if (!target_image || count < 1) return;
    canvas::Picture& image = *target_image;
    numerics::require_memory(static_cast<std::uint64_t>(count) + 1, sizeof(TSample));
    mc_samples.assign(static_cast<std::size_t>(count) + 1, TSample{});
    mc_count = count;
    mc_rejected = 0;
    store_generation = ++generations;
    image.fill_rect(0, 0, image.width(), image.height());

    const canvas::Colour rejected = canvas::plot_colours[0];
    const canvas::Colour accepted_colour = canvas::plot_colours[1];
    int accepted = 0;
    while (accepted < count) {
        const double x = uniform_random();  // the position is drawn first
        const double y = uniform_random();
        const double v = static_cast<double>(f(x));
        const int column = position_columns()(x);
        const int row = value_rows()(y);
        if (y > v) {
            image.set_pixel(column, row, rejected);
            ++mc_rejected;
        } else {  // a trial exactly on the curve counts as under it
            image.set_pixel(column, row, accepted_colour);
            ++accepted;
            mc_samples[accepted] = TSample{x, accepted};
        }
    }
    sort_samples(1, count);
    draw_test_function(image, f);
    draw_sample_ticks();
    image.update();
}

// Quicksort whose dividing value is the mean of the two end positions. Both
// scans compare strictly, so they stop at values equal to it and stay in range.
void sort_samples(int lo, int hi) {
    const double pivot = (mc_samples[lo].x + static_cast<long double>(mc_samples[hi].x)) / 2;
    int i = lo, j = hi;
    do {
        while (mc_samples[i].x < pivot)
            ++i;
        while (pivot < mc_samples[j].x)
            --j;
        if (i <= j) {
            exchange_samples(mc_samples[i], mc_samples[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) sort_samples(lo, j);
    if (i < hi) sort_samples(i, hi);
}

void exchange_samples(TSample& a, TSample& b) {
    if (a.x == b.x) return;  // equal positions keep their slots and draw numbers
    std::swap(a, b);
}

// The store is sorted, so the columns of its samples never fall: the first
// sample of the next column is found by bisection, not by rounding every
// sample's.
void draw_sample_ticks() {
    canvas::Picture* image = target();
    if (!image) return;
    if (ticks_store != store_generation || ticks_width != mc_target.width()) {
        // W, not W - 1: a sample at x >= 1 - 1/(2W) ticks just right of the picture.
        const auto column_of = [width =
                                    static_cast<long double>(mc_target.width())](std::int64_t i) {
            return canvas::pixel(width * mc_samples[i].x);
        };
        tick_columns.clear();
        for (std::int64_t i = 1; i <= mc_count; i = numerics::run_end(i, mc_count + 1, column_of))
            tick_columns.push_back(column_of(i));
        ticks_store = store_generation;
        ticks_width = mc_target.width();
    }
    canvas::draw_ticks(*image, mc_target.height(), tick_columns);
}

}  // namespace montecarlo
