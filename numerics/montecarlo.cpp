#include "numerics/montecarlo.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/gauss_sums.h"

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

// Kernel sums per pixel column, and the spread they belong to.
std::vector<double> sum_w;
std::vector<double> sum_uw;
std::vector<double> sum_uuw;
double sums_sigma_ = 0.0;
int sums_computed = 0;

// A picture to draw on, with pixels.
bool has_target() { return mc_image && mc_width > 0 && mc_height > 0; }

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

void run_monte_carlo(int count, int item, double sigma) {
    const bool drawable =
        count >= 1 && (item == 0 || item == 1) && numerics::drawable_length(sigma) && has_target();
    if (!drawable) return;
    draw_samples(item == 0 ? two_peaks : more_peaks, count);
    kernel_sums(mc_width, sigma);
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
    if (!has_target()) return;
    canvas::set_colour(5);
    for (int i = 1; i <= mc_count; ++i) {
        // W, not W - 1: a sample at x >= 1 - 1/(2W) ticks just right of the picture.
        const int p = pixel(static_cast<long double>(mc_width) * mc_samples[i].x);
        mc_image->move_to(p, mc_height - 1);
        mc_image->line_to(p, mc_height - 7);
    }
}

namespace {

using std::int64_t;

// P(k) over 64-bit indices, so that no offset arithmetic can overflow.
double position_at(int64_t k) {
    if (mc_count < 1) throw numerics::ActionError::range_check();
    const int64_t n2 = int64_t{2} * mc_count;
    // Whole periods of 2N indices (2 in position) that bring k into 1..2N.
    int64_t periods = 0;
    if (k <= 0) periods = -((n2 - k) / n2);
    if (k > n2) periods = (k - 1) / n2;
    const int64_t j = k - periods * n2;
    const double shift = 2.0 * static_cast<double>(periods);
    if (j <= mc_count) return mc_samples[j].x + static_cast<long double>(shift);
    return (2.0L - mc_samples[n2 + 1 - j].x) + shift;  // reflection at 1
}

// How many times 1 must be added to a negative x until it is no longer
// negative (counted negative), or subtracted from x above 1 until it is no
// longer above 1; times N. Below 2^53 each step is exact, so the count is a
// ceiling; beyond that, and for infinities, it saturates.
int64_t offset_of(double x) {
    long double count = 0;
    if (x < 0) count = -std::ceil(-static_cast<long double>(x));
    if (x > 1.0) count = std::ceil(x - 1.0L);
    count = std::clamp(count, static_cast<long double>(INT_MIN), static_cast<long double>(INT_MAX));
    return static_cast<int64_t>(count) * mc_count;
}

int saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Row of value v on the scale of a derived curve: offset b at the bottom.
int derived_row(double v, double b, double scale) {
    const double t = (v - static_cast<long double>(b)) * scale;
    return value_row(t);
}

void draw_spread_bar(double sigma) {
    canvas::set_colour(1);
    const int yc = (mc_height - 1) / 2;
    const int length = pixel(static_cast<long double>(mc_width - 1) * sigma);
    const int xl = (mc_width - 1) / 2 - length / 2;
    mc_image->move_to(xl, yc);
    spread_marker(xl, yc);
    const int xr = xl + length;
    mc_image->line_to(xr, yc);
    spread_marker(xr, yc);
    mc_image->update();
}

}  // namespace

double sample_position(int k) { return position_at(k); }

int index_offset(double x) { return saturate(offset_of(x)); }

int find_sample_index(double x) {
    const int64_t off = offset_of(x);
    int64_t lo = off + 1, hi = off + mc_count;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;  // truncates toward zero, also below 0
        const double p = position_at(mid);
        if (p == x) return saturate(mid);
        if (p > x)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return saturate(hi);
}

double kernel_cutoff(double p) { return std::sqrt(2 * std::log(1 / static_cast<long double>(p))); }

void kernel_sums(int columns, double sigma) {
    if (!numerics::drawable_length(sigma)) return;
    ++sums_computed;
    sum_w.assign(mc_width, 0.0);
    sum_uw.assign(mc_width, 0.0);
    sum_uuw.assign(mc_width, 0.0);
    sums_sigma_ = sigma;
    // Columns 0 .. columns - 1 of the picture: none for a count below 1.
    const int filled = mc_count < 1 ? 0 : std::clamp(columns, 0, mc_width);
    if (filled == 0) return;

    const double f = kernel_cutoff(kernel_tail) * static_cast<long double>(sigma);
    std::vector<double> h(filled);
    std::vector<std::int64_t> first(filled), last(filled);
    for (int g = 0; g < filled; ++g) {
        h[g] = numerics::divide(g, columns - 1);  // a single column is 0 / 0
        // From the last position below the window to the last one inside it.
        first[g] = find_sample_index(h[g] - static_cast<long double>(f));
        last[g] = find_sample_index(h[g] + static_cast<long double>(f));
    }
    // The positions of every index some window holds, counted from the lowest.
    const std::int64_t base = *std::min_element(first.begin(), first.end());
    const std::int64_t top = *std::max_element(last.begin(), last.end());
    // Sample indices are Integers: windows spanning more of them (a spread
    // the window never passes) are out of range.
    if (top - base >= INT_MAX) throw numerics::ActionError::range_check();
    std::vector<double> positions(top - base + 1);
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = position_at(base + static_cast<std::int64_t>(i));
    for (int g = 0; g < filled; ++g) {
        first[g] -= base;
        last[g] -= base;
    }
    numerics::gauss_window_sums({positions, h, first, last, sigma},
                                numerics::GaussLiteral::kernel_sums, {sum_w, sum_uw, sum_uuw});
}

double sums_sigma() { return sums_sigma_; }

double derived_value(int type, int g, double sigma) {
    using numerics::divide;
    if (g < 0 || g >= static_cast<int>(sum_w.size())) throw numerics::ActionError::range_check();
    const long double s = sigma;
    const double F = divide(1, std::sqrt(2 * numerics::kPi) * (mc_count * s));
    const long double S0 = sum_w[g], S1 = sum_uw[g], S2 = sum_uuw[g];
    switch (type) {
        case 0:
            return F * S0;
        case 1:
            return divide(s * S1, S0);
        case 2: {
            const long double spread = divide(s * s * S2, S0);
            const long double mean = divide(s * S1, S0);
            return spread - mean * mean;
        }
        case 3:
            return divide(F * S1, s);
        case 4:
            return divide((S2 - S0) * F, s * s);
        default:
            return 0.0;
    }
}

void plot_derived(int type, double sigma) {
    const bool drawable =
        mc_count >= 1 && has_target() && type >= 0 && type <= 4 && numerics::drawable_length(sigma);
    if (!drawable) return;
    draw_sample_ticks();
    if (sums_sigma_ != sigma) kernel_sums(mc_width, sigma);

    double hi = derived_value(type, 0, sigma), lo = hi;
    for (int g = 1; g <= mc_width - 1; ++g) {
        const double v = derived_value(type, g, sigma);
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    // The density stands on zero; every other curve spans its own range.
    const double b = type == 0 ? 0.0 : lo;
    const double scale = numerics::divide(1, hi - static_cast<long double>(b));
    if (type == 0) draw_spread_bar(sigma);

    mc_image->move_to(0, derived_row(derived_value(type, 0, sigma), b, scale));
    canvas::set_colour(static_cast<std::uint8_t>(type + 6));
    for (int g = 1; g <= mc_width - 1; ++g)
        mc_image->line_to(g, derived_row(derived_value(type, g, sigma), b, scale));
    if (b < 0) {
        const int yz = derived_row(0.0, b, scale);
        mc_image->move_to(0, yz);
        canvas::set_colour(2);
        mc_image->line_to(mc_width - 1, yz);
    }
    mc_image->update();
}

void spread_marker(int x, int y) {
    mc_image->line_to(x, y + 5);
    mc_image->move_to(x, y);
    mc_image->line_to(x, y - 5);
    mc_image->move_to(x, y);
}

std::span<const TSample> sample_store() { return mc_samples; }

int kernel_sums_computed() { return sums_computed; }

void replace_sums(std::vector<double> w, std::vector<double> uw, std::vector<double> uuw,
                  double sigma) {
    sum_w = std::move(w);
    sum_uw = std::move(uw);
    sum_uuw = std::move(uuw);
    sums_sigma_ = sigma;
}

void reset() {
    mc_image = nullptr;
    mc_width = mc_height = 0;
    mc_samples.clear();
    mc_count = 0;
    random_state = 0;
    sum_w.clear();
    sum_uw.clear();
    sum_uuw.clear();
    sums_sigma_ = 0.0;
    sums_computed = 0;
}

void replace_store(std::vector<TSample> slots) {
    mc_samples = std::move(slots);
    mc_count = mc_samples.empty() ? 0 : static_cast<int>(mc_samples.size()) - 1;
}

}  // namespace montecarlo
