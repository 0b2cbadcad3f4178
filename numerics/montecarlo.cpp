#include "numerics/montecarlo.h"

#include <cmath>

#include "canvas/plot.h"

namespace montecarlo {

namespace {

using canvas::pixel;

// Constants of the test functions, stored as doubles.
constexpr double two_peaks_centre = 0.5;
constexpr double two_peaks_width = 1.0 / 6;
constexpr double more_peaks_centre = 0.5;
constexpr double more_peaks_period = 1.0 / 6;

canvas::Picture* mc_image = nullptr;
int mc_width = 0;
int mc_height = 0;
std::vector<TSample> mc_samples;
int mc_count = 0;
std::uint32_t random_state = 0;

// Row of value v on a scale where 0 is the bottom row and 1 the top one.
int value_row(long double v) { return pixel((1 - v) * (mc_height - 1)); }

void draw_test_function(numerics::TRealFunc f) {
    mc_image->move_to(0, value_row(f(0)));
    canvas::set_colour(15);
    for (int c = 1; c <= mc_width - 1; ++c) {
        const double x = static_cast<long double>(c) / (mc_width - 1);
        mc_image->line_to(c, value_row(f(x)));
    }
}

}  // namespace

void mc_set_target(canvas::Picture& image) {
    mc_image = &image;
    mc_width = image.width();
    mc_height = image.height();
}

void run_monte_carlo(int count, int item, [[maybe_unused]] double sigma) {
    if (count < 1 || (item != 0 && item != 1)) return;
    draw_samples(item == 0 ? two_peaks : more_peaks, count);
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
    mc_samples.assign(static_cast<std::size_t>(count) + 1, TSample{});
    mc_count = count;
    mc_image->fill_rect(0, 0, mc_image->width(), mc_image->height());

    const canvas::Colour rejected = canvas::plot_colours[0];
    const canvas::Colour accepted_colour = canvas::plot_colours[1];
    int accepted = 0;
    while (accepted < count) {
        const double x = uniform_random();  // the position is drawn first
        const double y = uniform_random();
        const double v = static_cast<double>(f(x));
        const int column = pixel(static_cast<long double>(mc_width - 1) * x);
        const int row = value_row(y);
        if (y > v) {
            mc_image->set_pixel(column, row, rejected);
        } else {  // a trial exactly on the curve counts as under it
            mc_image->set_pixel(column, row, accepted_colour);
            ++accepted;
            mc_samples[accepted] = TSample{x, accepted};
        }
    }
    sort_samples(1, count);
    draw_test_function(f);
    draw_sample_ticks();
    mc_image->update();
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

void draw_sample_ticks() {
    canvas::set_colour(5);
    for (int i = 1; i <= mc_count; ++i) {
        // W, not W - 1: a sample at x >= 1 - 1/(2W) ticks just right of the picture.
        const int p = pixel(static_cast<long double>(mc_width) * mc_samples[i].x);
        mc_image->move_to(p, mc_height - 1);
        mc_image->line_to(p, mc_height - 7);
    }
}

std::span<const TSample> sample_store() { return mc_samples; }

void reset() {
    mc_image = nullptr;
    mc_width = mc_height = 0;
    mc_samples.clear();
    mc_count = 0;
    random_state = 0;
}

void replace_store(std::vector<TSample> slots) {
    mc_samples = std::move(slots);
    mc_count = mc_samples.empty() ? 0 : static_cast<int>(mc_samples.size()) - 1;
}

}  // namespace montecarlo
