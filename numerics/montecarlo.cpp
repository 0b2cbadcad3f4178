#include "numerics/montecarlo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/binned_sums.h"
#include "numerics/gauss_sums.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"
#include "numerics/testing.h"

namespace montecarlo {

namespace {

using canvas::pixel;

// Constants of the test functions, stored as doubles.
constexpr double two_peaks_centre = 0.5;
constexpr double two_peaks_width = 1.0 / 6;
constexpr double more_peaks_centre = 0.5;
constexpr double more_peaks_period = 1.0 / 6;

canvas::Target mc_target;
std::vector<TSample> mc_samples;
int mc_count = 0;
// Trials of the last run that fell above the test function.
std::int64_t mc_rejected = 0;
std::uint32_t random_state = 0;
// Tells one sample set from the next: every new store gets a new number,
// counted by generations.
std::uint64_t store_generation = 0;
std::uint64_t generations = 0;
// Where own samples in the store came from; none for a run's.
std::optional<SamplesOrigin> mc_origin;

// Kernel sums per pixel column, the spread they belong to, and what else
// they were computed from: the columns, the width and the sample set.
std::vector<double> sum_w;
std::vector<double> sum_uw;
std::vector<double> sum_uuw;
double sums_sigma_ = 0.0;
int sums_columns = 0;
int sums_width = 0;
std::uint64_t sums_store = 0;
int sums_computed = 0;

// A store above exact_sums_limit has its positions binned, once per store.
std::unique_ptr<numerics::BinnedPositions> binned;
std::uint64_t binned_store = 0;

// The columns of the sample ticks, each once, in the order of the store, for
// one store and width: a tick drawn again paints nothing new.
std::vector<int> tick_columns;
std::uint64_t ticks_store = 0;
int ticks_width = 0;

// The picture to draw on, if it still exists and has pixels.
canvas::Picture* target() { return mc_target.get(); }

// Rows of values on a scale where 0 is the bottom row and 1 the top one.
canvas::Axis value_rows() { return canvas::Axis::down_from(1, 1, mc_target.height() - 1); }
// Columns of positions in [0, 1]: 0 on the first column, 1 on the last.
canvas::Axis position_columns() { return canvas::Axis::across(0, 1, mc_target.width() - 1); }

void draw_test_function(canvas::Picture& image, numerics::TRealFunc f) {
    canvas::Curve curve{"test_function", 15, std::vector<canvas::CurvePoint>(mc_target.width())};
    curve.points[0] = {0.0, static_cast<double>(f(0))};
    for (int c = 1; c <= mc_target.width() - 1; ++c) {
        const double x = static_cast<long double>(c) / (mc_target.width() - 1);
        curve.points[c] = {x, static_cast<double>(f(x))};
    }
    canvas::draw_curve(image, std::move(curve), position_columns(), value_rows());
}

// The sums hold what a computation for this spread would give now.
bool sums_fit(double sigma) {
    return sums_sigma_ == sigma && sums_columns == mc_target.width() &&
           sums_width == mc_target.width() && sums_store == store_generation;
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
    mc_origin.reset();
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

void draw_sample_ticks() {
    canvas::Picture* image = target();
    if (!image) return;
    if (ticks_store != store_generation || ticks_width != mc_target.width()) {
        tick_columns.clear();
        for (int i = 1; i <= mc_count; ++i) {
            // W, not W - 1: a sample at x >= 1 - 1/(2W) ticks just right of the picture.
            const int p = pixel(static_cast<long double>(mc_target.width()) * mc_samples[i].x);
            if (tick_columns.empty() || tick_columns.back() != p) tick_columns.push_back(p);
        }
        ticks_store = store_generation;
        ticks_width = mc_target.width();
    }
    canvas::draw_ticks(*image, mc_target.height(), tick_columns);
}

void store_own_samples(std::span<const double> sorted, SamplesOrigin origin, double sigma) {
    canvas::Picture* image = target();
    const bool drawable = !sorted.empty() && sorted.size() < INT_MAX && origin.from < origin.to &&
                          numerics::drawable_length(sigma) && image;
    if (!drawable) return;
    numerics::require_memory(sorted.size() + 1, sizeof(TSample));
    std::vector<TSample> store;
    store.reserve(sorted.size() + 1);
    numerics::advise_huge_pages(store.data(), store.capacity() * sizeof(TSample));
    store.resize(sorted.size() + 1);
    const long double a = origin.from, span = origin.to - a;
    numerics::for_each_share(static_cast<std::int64_t>(sorted.size()), 1,
                             [&](std::int64_t begin, std::int64_t end) {
                                 for (std::int64_t i = begin; i < end; ++i)
                                     store[i + 1] = {static_cast<double>((sorted[i] - a) / span),
                                                     static_cast<std::int32_t>(i + 1)};
                             });
    // The new store is summed in place of the last one, which comes back if
    // the sums fail; the sums that stay then still belong to it.
    std::vector<TSample> last_store = std::exchange(mc_samples, std::move(store));
    std::optional<SamplesOrigin> last_origin = std::exchange(mc_origin, std::move(origin));
    const int last_count = std::exchange(mc_count, static_cast<int>(sorted.size()));
    const std::int64_t last_rejected = std::exchange(mc_rejected, 0);
    const std::uint64_t last_generation = std::exchange(store_generation, ++generations);
    try {
        kernel_sums(mc_target.width(), sigma);
    } catch (...) {
        mc_samples = std::move(last_store);
        mc_origin = std::move(last_origin);
        mc_count = last_count;
        mc_rejected = last_rejected;
        store_generation = last_generation;
        throw;
    }
    image->fill_rect(0, 0, image->width(), image->height());
    draw_sample_ticks();
    image->update();
}

const SamplesOrigin* samples_origin() { return mc_origin ? &*mc_origin : nullptr; }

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

struct KernelSums {
    std::span<double> w, uw, uuw;
};

// Each column's window of extended indices: from the last position below
// h - f to the last one below h + f.
numerics::Windows windows_of(std::span<const double> h, double f) {
    numerics::Windows w(h.size());
    for (std::size_t g = 0; g < h.size(); ++g) {
        w.first[g] = find_sample_index(h[g] - static_cast<long double>(f));
        w.last[g] = find_sample_index(h[g] + static_cast<long double>(f));
    }
    return w;
}

// Each column sums its window term by term; the windows are used up.
void term_by_term_sums(std::span<const double> h, double sigma, std::span<std::int64_t> first,
                       std::span<std::int64_t> last, const KernelSums& out) {
    // The positions of every index some window holds, counted from the lowest.
    const std::int64_t base = *std::min_element(first.begin(), first.end());
    const std::int64_t top = *std::max_element(last.begin(), last.end());
    // Sample indices are Integers: windows spanning more of them (a spread
    // the window never passes) are out of range.
    if (top - base >= INT_MAX) throw numerics::ActionError::range_check();
    numerics::require_memory(static_cast<std::uint64_t>(top - base + 1), sizeof(double));
    std::vector<double> positions(top - base + 1);
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = position_at(base + static_cast<std::int64_t>(i));
    for (std::size_t g = 0; g < h.size(); ++g) {
        first[g] -= base;
        last[g] -= base;
    }
    numerics::gauss_window_sums({positions, h, first, last, sigma},
                                numerics::GaussLiteral::kernel_sums, {out.w, out.uw, out.uuw});
}

// The same sums from the moments of the positions in bins, which are made
// once for each store; but term by term for each run of columns whose
// windows hold few samples, since there whether a sum is exactly 0 decides
// an error.
void binned_sums(std::span<const double> h, double sigma, double f, const KernelSums& out) {
    if (!binned || binned_store != store_generation) {
        binned.reset();
        auto bins = std::make_unique<numerics::BinnedPositions>();
        for (int i = 1; i <= mc_count; ++i)
            bins->add(mc_samples[i].x);
        bins->finish();
        binned = std::move(bins);
        binned_store = store_generation;
    }
    binned->kernel_sums(h, sigma, f, out.w, out.uw, out.uuw);
    constexpr std::int64_t few_samples = 4096;
    numerics::Windows windows = windows_of(h, f);
    const auto sparse = [&](std::size_t g) {
        return windows.last[g] - windows.first[g] < few_samples;
    };
    for (std::size_t g = 0, end = 0; g < h.size(); g = end) {
        end = g + 1;
        if (!sparse(g)) continue;
        while (end < h.size() && sparse(end))
            ++end;
        const auto run = [&](auto& s) { return std::span(s).subspan(g, end - g); };
        term_by_term_sums(run(h), sigma, run(windows.first), run(windows.last),
                          {run(out.w), run(out.uw), run(out.uuw)});
    }
}

void draw_spread_bar(canvas::Picture& image, double sigma) {
    canvas::set_colour(image, 1);
    const int yc = (mc_target.height() - 1) / 2;
    const int length = pixel(static_cast<long double>(mc_target.width() - 1) * sigma);
    const int xl = (mc_target.width() - 1) / 2 - length / 2;
    image.move_to(xl, yc);
    spread_marker(xl, yc);
    const int xr = xl + length;
    image.line_to(xr, yc);
    spread_marker(xr, yc);
    image.update();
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

void kernel_sums(int columns, double sigma) {
    if (!numerics::drawable_length(sigma)) return;
    ++sums_computed;
    // Computed aside and kept only once complete: sums that fail half-way
    // must not pass for the sums of this spread.
    std::vector<double> w(mc_target.width()), uw(mc_target.width()), uuw(mc_target.width());
    // Columns 0 .. columns - 1 of the picture: none for a count below 1.
    const int filled = mc_count < 1 ? 0 : std::clamp(columns, 0, mc_target.width());
    if (filled > 0) {
        const double f = kernel_cutoff(kernel_tail) * static_cast<long double>(sigma);
        std::vector<double> h(filled);
        for (int g = 0; g < filled; ++g)
            h[g] = numerics::divide(g, columns - 1);  // a single column is 0 / 0
        const KernelSums sums{std::span(w).first(filled), std::span(uw).first(filled),
                              std::span(uuw).first(filled)};
        if (mc_count > exact_sums_limit && numerics::BinnedPositions::serves(sigma)) {
            binned_sums(h, sigma, f, sums);
        } else {
            numerics::Windows windows = windows_of(h, f);
            term_by_term_sums(h, sigma, windows.first, windows.last, sums);
        }
    }
    sum_w = std::move(w);
    sum_uw = std::move(uw);
    sum_uuw = std::move(uuw);
    sums_sigma_ = sigma;
    sums_columns = columns;
    sums_width = mc_target.width();
    sums_store = store_generation;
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
    canvas::Picture* image = target();
    const bool drawable =
        mc_count >= 1 && image && type >= 0 && type <= 4 && numerics::drawable_length(sigma);
    if (!drawable) return;
    draw_sample_ticks();
    if (!sums_fit(sigma)) kernel_sums(mc_target.width(), sigma);

    const DerivedFunction& function = derived_functions[static_cast<std::size_t>(type)];
    canvas::Curve curve{function.curve_name, function.colour,
                        std::vector<canvas::CurvePoint>(mc_target.width())};
    for (int g = 0; g < mc_target.width(); ++g)
        curve.points[g] = {static_cast<double>(numerics::divide(g, mc_target.width() - 1)),
                           derived_value(type, g, sigma)};
    double hi = curve.points[0].value, lo = hi;
    for (const canvas::CurvePoint& p : curve.points) {
        if (p.value > hi) hi = p.value;
        if (p.value < lo) lo = p.value;
    }
    // The density stands on zero; every other curve spans its own range.
    const double b = type == 0 ? 0.0 : lo;
    const double scale = numerics::divide(1, hi - static_cast<long double>(b));
    if (type == 0) draw_spread_bar(*image, sigma);

    // A value's height on the curve's scale is stored before it becomes a row.
    const auto rows = [&](double v) {
        return value_rows()(static_cast<double>((v - static_cast<long double>(b)) * scale));
    };
    canvas::draw_curve(*image, std::move(curve), position_columns(), rows);
    if (b < 0) {
        const int yz = rows(0.0);
        image->move_to(0, yz);
        canvas::set_colour(*image, 2);
        image->line_to(mc_target.width() - 1, yz);
    }
    image->update();
}

void spread_marker(int x, int y) {
    canvas::Picture* image = target();
    if (!image) return;
    image->line_to(x, y + 5);
    image->move_to(x, y);
    image->line_to(x, y - 5);
    image->move_to(x, y);
}

std::span<const TSample> sample_store() { return mc_samples; }

int kernel_sums_computed() { return sums_computed; }

void replace_sums(std::vector<double> w, std::vector<double> uw, std::vector<double> uuw,
                  double sigma) {
    sum_w = std::move(w);
    sum_uw = std::move(uw);
    sum_uuw = std::move(uuw);
    sums_sigma_ = sigma;
    sums_columns = sums_width = mc_target.width();
    sums_store = store_generation;
}

std::int64_t rejected_trials() { return mc_rejected; }

void reset() {
    binned.reset();
    tick_columns.clear();
    ticks_store = 0;
    mc_target = {};
    mc_samples.clear();
    mc_origin.reset();
    mc_count = 0;
    mc_rejected = 0;
    random_state = 0;
    sum_w.clear();
    sum_uw.clear();
    sum_uuw.clear();
    sums_sigma_ = 0.0;
    sums_columns = sums_width = 0;
    sums_store = 0;
    sums_computed = 0;
}

void replace_store(std::vector<TSample> slots) {
    store_generation = ++generations;
    mc_origin.reset();
    mc_samples = std::move(slots);
    mc_count = mc_samples.empty() ? 0 : static_cast<int>(mc_samples.size()) - 1;
}

}  // namespace montecarlo
