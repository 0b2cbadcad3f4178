#include "estimate/modes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "data/number_text.h"
#include "estimate/variability.h"
#include "numerics/action_error.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"

namespace estimate {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr long double kLargest = std::numeric_limits<double>::max();
// |s f'| (or |s^2 f''|) at most this much of f: flat, what the sums resolve.
constexpr double flat = 1e-12;
constexpr std::int64_t fewest_grid_points = 2048;
constexpr double grid_points_per_spread = 8;
// Points evaluated at once, so that a grid of millions needs little memory.
constexpr std::int64_t chunk_points = 1 << 16;
// The extremum of f' between two grid points is the root of f'' / f, found
// by regula falsi (Illinois) to within 1e-9 of a grid step: f' there is then
// off by some 1e-19 of f.
constexpr int most_extremum_rounds = 60;
constexpr double extremum_within = 1e-9;
// Turning points are placed within this share of the range asked for.
constexpr long double placement = 1e-10L;
constexpr double critical_precision = 1e-7;

int sign_of(double v, double density) {
    if (v > flat * density) return 1;
    return v < -flat * density ? -1 : 0;
}

struct Signs {
    int slope = 0, curvature = 0;
    double bend = 0;  // s^2 f'' / f: the curvature's sign, comparable between points
};

std::vector<Signs> signs_at(const SampleSet& set, double spread, const Boundary& boundary,
                            std::span<const double> points) {
    const std::vector<LocalShape> shapes = local_shapes(set, spread, boundary, points);
    std::vector<Signs> signs(shapes.size());
    for (std::size_t j = 0; j < shapes.size(); ++j)
        signs[j] = {sign_of(shapes[j].slope, shapes[j].density),
                    sign_of(shapes[j].curvature, shapes[j].density),
                    shapes[j].density > 0 ? shapes[j].curvature / shapes[j].density : 0};
    return signs;
}

// The part of [from, to] a turning point can lie in, and whether it reaches
// a declared bound at either end.
struct Stretch {
    double lo = 0, hi = 0;
    bool at_lower = false, at_upper = false;
};

std::optional<Stretch> stretch_of(const SampleSet& set, double spread, const Boundary& boundary,
                                  double from, double to) {
    // A renormalized or linear kernel bends the density within a few spreads
    // of a bound, beyond the values as well; without, a spread beyond the
    // values f' has its sign there, so a mode on the smallest or largest value
    // lies inside the grid.
    const bool corrected = boundary.declared() && boundary.method != BoundaryMethod::reflect;
    const long double margin = (corrected ? 8.0L : 1.0L) * spread;
    Stretch st;
    st.lo = boundary.lower ? *boundary.lower
                           : static_cast<double>(std::max(set.smallest() - margin, -kLargest));
    st.hi = boundary.upper ? *boundary.upper
                           : static_cast<double>(std::min(set.largest() + margin, kLargest));
    st.at_lower = boundary.lower && from <= *boundary.lower;
    st.at_upper = boundary.upper && to >= *boundary.upper;
    st.lo = std::max(st.lo, from);
    st.hi = std::min(st.hi, to);
    if (!(st.lo < st.hi)) return std::nullopt;
    return st;
}

// A turning point between a and b: f' has the sign `before` at a and the
// other at b (0 between them, where flat).
struct Bracket {
    double a = 0, b = 0;
    int before = 0;
};

// The signs of f' in ascending x, and where they change.
class Walk {
  public:
    void see(double x, int slope) {
        if (slope == 0) return;
        if (last_ != 0 && slope != last_) brackets_.push_back({last_x_, x, last_});
        if (first_ == 0) first_ = slope;
        last_ = slope;
        last_x_ = x;
    }
    const std::vector<Bracket>& brackets() const { return brackets_; }
    int first() const { return first_; }
    int last() const { return last_; }

  private:
    std::vector<Bracket> brackets_;
    int first_ = 0, last_ = 0;
    double last_x_ = 0;
};

std::int64_t grid_count(const Stretch& st, double spread) {
    const long double steps = (static_cast<long double>(st.hi) - st.lo) / spread;
    const long double wanted = std::ceil(steps * grid_points_per_spread) + 1;
    if (!(wanted < 1e15L)) throw std::bad_alloc();
    return std::max(fewest_grid_points, static_cast<std::int64_t>(wanted));
}

// Where f' keeps its sign from one grid point to the next but f'' turns the
// way that brings it towards 0: f' at its extremum between them. Returns,
// for each such interval i (its left point's index in the span), the
// extremum and the sign of f' there.
struct Extremum {
    std::size_t interval = 0;
    double x = 0;
    int slope = 0;
};

std::vector<Extremum> extrema(const SampleSet& set, double spread, const Boundary& boundary,
                              std::span<const double> x, std::span<const Signs> signs) {
    // Illinois: the bracket [a, b] of f'' / f's root, its values there, the
    // end last moved, the estimate c.
    struct Search {
        std::size_t interval;
        double a, b, ga, gb;
        int moved = 0;
        double c = 0;
    };
    std::vector<Search> searches;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const int side = signs[i].slope;
        if (side != 0 && signs[i + 1].slope == side && signs[i].curvature == -side &&
            signs[i + 1].curvature == side)
            searches.push_back({i, x[i], x[i + 1], signs[i].bend, signs[i + 1].bend});
    }
    if (searches.empty()) return {};
    const double within = extremum_within * (x[1] - x[0]);
    std::vector<std::size_t> open(searches.size());
    for (std::size_t j = 0; j < open.size(); ++j)
        open[j] = j;
    std::vector<double> c;
    for (int round = 0; round < most_extremum_rounds && !open.empty(); ++round) {
        c.resize(open.size());
        for (std::size_t j = 0; j < open.size(); ++j) {
            const Search& s = searches[open[j]];
            const double t = s.b - s.gb * (s.b - s.a) / (s.gb - s.ga);
            c[j] = std::isfinite(t) && t > s.a && t < s.b ? t : s.a + (s.b - s.a) / 2;
        }
        const std::vector<Signs> at = signs_at(set, spread, boundary, c);
        std::vector<std::size_t> still;
        for (std::size_t j = 0; j < open.size(); ++j) {
            Search& s = searches[open[j]];
            const double step = std::abs(c[j] - s.c);
            s.c = c[j];
            const bool towards_b = (at[j].bend > 0) == (s.gb > 0);
            if (at[j].curvature == 0 || (round > 0 && step <= within)) continue;
            if (towards_b) {
                s.b = c[j], s.gb = at[j].bend;
                if (s.moved == 1) s.ga /= 2;
                s.moved = 1;
            } else {
                s.a = c[j], s.ga = at[j].bend;
                if (s.moved == -1) s.gb /= 2;
                s.moved = -1;
            }
            if (s.b - s.a > within) still.push_back(open[j]);
        }
        open = std::move(still);
    }
    c.resize(searches.size());
    for (std::size_t j = 0; j < searches.size(); ++j)
        c[j] = searches[j].c;
    const std::vector<Signs> at = signs_at(set, spread, boundary, c);
    std::vector<Extremum> found(searches.size());
    for (std::size_t j = 0; j < searches.size(); ++j)
        found[j] = {searches[j].interval, c[j], at[j].slope};
    return found;
}

// The signs of f' over the stretch's grid and at the extrema between its
// points, walked in ascending x a chunk of points at a time.
Walk walk_stretch(const SampleSet& set, double spread, const Boundary& boundary,
                  const Stretch& st) {
    const std::int64_t count = grid_count(st, spread);
    const long double step = (static_cast<long double>(st.hi) - st.lo) / (count - 1);
    Walk walk;
    std::vector<double> x;
    for (std::int64_t start = 0; start < count - 1; start += chunk_points) {
        // Each chunk repeats the last point of the one before, so that the
        // interval between them is looked at too.
        const std::int64_t end = std::min(start + chunk_points, count - 1);
        x.resize(static_cast<std::size_t>(end - start + 1));
        for (std::int64_t i = start; i <= end; ++i)
            x[static_cast<std::size_t>(i - start)] =
                i == count - 1 ? st.hi : static_cast<double>(st.lo + step * i);
        const std::vector<Signs> signs = signs_at(set, spread, boundary, x);
        const std::vector<Extremum> between = extrema(set, spread, boundary, x, signs);
        auto next = between.begin();
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (i > 0 || start == 0) walk.see(x[i], signs[i].slope);
            for (; next != between.end() && next->interval == i; ++next)
                walk.see(next->x, next->slope);
        }
    }
    return walk;
}

bool mode_at_lower(const Stretch& st, const Walk& walk) { return st.at_lower && walk.first() < 0; }
bool mode_at_upper(const Stretch& st, const Walk& walk) { return st.at_upper && walk.last() > 0; }

// Each bracket narrowed by bisection on the sign of f' to within `within`,
// or to the doubles' resolution; the point is then its middle.
std::vector<double> place(const SampleSet& set, double spread, const Boundary& boundary,
                          std::vector<Bracket> brackets, long double within) {
    std::vector<std::size_t> open(brackets.size());
    for (std::size_t j = 0; j < open.size(); ++j)
        open[j] = j;
    std::vector<double> mid;
    const auto middle = [](const Bracket& b) { return b.a + (b.b - b.a) / 2; };
    while (!open.empty()) {
        mid.resize(open.size());
        for (std::size_t j = 0; j < open.size(); ++j)
            mid[j] = middle(brackets[open[j]]);
        const std::vector<Signs> at = signs_at(set, spread, boundary, mid);
        std::vector<std::size_t> still;
        for (std::size_t j = 0; j < open.size(); ++j) {
            Bracket& b = brackets[open[j]];
            const double m = mid[j];
            if (at[j].slope == 0 || m <= b.a || m >= b.b) {
                b.a = b.b = m;
                continue;
            }
            (at[j].slope == b.before ? b.a : b.b) = m;
            if (static_cast<long double>(b.b) - b.a > within) still.push_back(open[j]);
        }
        open = std::move(still);
    }
    std::vector<double> x(brackets.size());
    for (std::size_t j = 0; j < x.size(); ++j)
        x[j] = middle(brackets[j]);
    return x;
}

void require_spread(double spread) {
    if (spread >= narrowest_spread && std::isfinite(spread)) return;
    throw numerics::ActionError::beyond_doubles("the modes need a finite spread of at least " +
                                                number_text::shortest(narrowest_spread) + ", not " +
                                                number_text::shortest(spread));
}

}  // namespace

TurningPoints turning_points(const SampleSet& set, double spread, const Boundary& boundary,
                             double from, double to) {
    require_spread(spread);
    TurningPoints found;
    const std::optional<Stretch> st = stretch_of(set, spread, boundary, from, to);
    if (!st) return found;
    const Walk walk = walk_stretch(set, spread, boundary, *st);
    const long double within = placement * (static_cast<long double>(to) - from);
    const std::vector<double> x = place(set, spread, boundary, walk.brackets(), within);
    if (mode_at_lower(*st, walk)) found.modes.push_back(st->lo);
    for (std::size_t j = 0; j < x.size(); ++j)
        (walk.brackets()[j].before > 0 ? found.modes : found.antimodes).push_back(x[j]);
    if (mode_at_upper(*st, walk)) found.modes.push_back(st->hi);
    return found;
}

int mode_count(const SampleSet& set, double spread, const Boundary& boundary) {
    require_spread(spread);
    const auto [from, to] = default_range(set, spread, boundary);
    const std::optional<Stretch> st = stretch_of(set, spread, boundary, from, to);
    if (!st) return 0;
    const Walk walk = walk_stretch(set, spread, boundary, *st);
    const auto modes =
        std::ranges::count_if(walk.brackets(), [](const Bracket& b) { return b.before > 0; });
    return static_cast<int>(modes) + mode_at_lower(*st, walk) + mode_at_upper(*st, walk);
}

namespace {

std::int64_t distinct_values(const SampleSet& set) {
    const std::span<const double> v = set.values();
    std::int64_t distinct = 1;
    for (std::size_t i = 1; i < v.size(); ++i)
        distinct += v[i] != v[i - 1];
    return distinct;
}

int counted(const SampleSet& set, double spread, const Boundary& boundary,
            numerics::Progress* progress) {
    const int modes = mode_count(set, spread, boundary);
    numerics::step_done(progress);
    return modes;
}

// The bisection steps from a bracket `ratio` wide to critical_precision.
int bisection_steps(double ratio) {
    return static_cast<int>(std::ceil(std::log2(std::log(ratio) / std::log1p(critical_precision))));
}

std::vector<double> critical_up_to(const SampleSet& set, const Boundary& boundary, int most,
                                   numerics::Progress* progress) {
    const SpreadRange range = spread_range(set);
    std::vector<double> h(static_cast<std::size_t>(most), kNaN);
    // Spreads scanned from the widest down, with their counts of modes.
    const double factor = boundary.declared() ? std::exp2(0.25) : 2.0;
    std::vector<double> spreads;
    std::vector<int> counts;
    // Without a boundary no spread has more modes than there are distinct
    // values: the scan stops once no more can come.
    const std::int64_t distinct = boundary.declared() ? most + 1 : distinct_values(set);
    const int most_seen = static_cast<int>(std::min<std::int64_t>(most, distinct - 1));
    for (double s = range.high; most_seen > 0 && s >= range.low; s /= factor) {
        spreads.push_back(s);
        counts.push_back(counted(set, s, boundary, progress));
        if (counts.back() > most_seen) break;
    }
    const int steps = bisection_steps(factor);
    if (progress) progress->total.store(progress->done.load() + std::int64_t{most} * steps);
    for (int k = 1; k <= most; ++k) {
        const auto above = std::ranges::find_if(counts, [k](int c) { return c > k; });
        double& hk = h[static_cast<std::size_t>(k - 1)];
        if (k > most_seen || above == counts.end()) {
            hk = range.low;
            continue;
        }
        if (above == counts.begin()) continue;  // the widest spread already has more
        double lo = spreads[static_cast<std::size_t>(above - counts.begin())];
        double hi = lo * factor;
        for (int step = 0; step < steps; ++step) {
            const double mid = std::sqrt(lo) * std::sqrt(hi);
            (counted(set, mid, boundary, progress) > k ? lo : hi) = mid;
        }
        hk = hi;
    }
    return h;
}

}  // namespace

std::vector<double> critical_spreads(const SampleSet& set, const Boundary& boundary, int count,
                                     numerics::Progress* progress) {
    if (count < 1 || count > most_critical_modes)
        throw numerics::ActionError::out_of_range("critical spreads are found for 1 to " +
                                                  std::to_string(most_critical_modes) +
                                                  " modes, not " + std::to_string(count));
    return critical_up_to(set, boundary, count, progress);
}

double critical_spread(const SampleSet& set, const Boundary& boundary, int modes,
                       numerics::Progress* progress) {
    if (modes < 1)
        throw numerics::ActionError::out_of_range("a critical spread is for at least 1 mode, not " +
                                                  std::to_string(modes));
    return critical_up_to(set, boundary, modes, progress).back();
}

namespace {

struct MeanAndDeviation {
    double mean = 0, deviation = 0;
};

MeanAndDeviation moments_of(std::span<const double> v) {
    long double sum = 0;
    for (double x : v)
        sum += x;
    const long double mean = sum / static_cast<long double>(v.size());
    long double squares = 0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    return {static_cast<double>(mean),
            static_cast<double>(std::sqrt(squares / static_cast<long double>(v.size() - 1)))};
}

// The smoothed bootstrap's resamples: y = mean + (x - mean + h e) / c.
struct Smoothing {
    double mean = 0, spread = 0, shrink = 1;  // shrink = c = sqrt(1 + h^2 / s^2)
};

std::mt19937_64 generator_for(std::uint64_t random_start, std::uint64_t resample) {
    std::seed_seq sequence{
        static_cast<std::uint32_t>(random_start), static_cast<std::uint32_t>(random_start >> 32),
        static_cast<std::uint32_t>(resample), static_cast<std::uint32_t>(resample >> 32)};
    return std::mt19937_64(sequence);
}

bool exact_has_more(const SampleSet& set, const Smoothing& sm, int at_most,
                    std::mt19937_64& generator) {
    const std::span<const double> x = set.values();
    std::uniform_int_distribution<std::size_t> pick(0, x.size() - 1);
    std::normal_distribution<double> noise;
    std::vector<double> y(x.size());
    for (double& v : y)
        v = static_cast<double>(sm.mean + (x[pick(generator)] - sm.mean +
                                           static_cast<long double>(sm.spread) * noise(generator)) /
                                              sm.shrink);
    std::ranges::sort(y);
    return mode_count(SampleSet(std::move(y)), sm.spread, {}) > at_most;
}

// The resamples' density in fine bins, and the kernel that sums a binned
// resample's f and f' at the bins' centres.
struct BinnedResamples {
    static constexpr int per_spread = 64;
    static constexpr double reach = 9;  // spreads either side of a kernel's centre
    std::vector<double> mass;           // of each bin, summing to 1
    std::vector<double> rest;           // of each bin and those above it
    std::vector<double> weight, slope;  // the kernel and its slope at d bins from its centre
};

BinnedResamples binned_resamples(const SampleSet& set, const Smoothing& sm) {
    BinnedResamples r;
    const long double width = static_cast<long double>(sm.spread) / BinnedResamples::per_spread;
    const long double own = sm.spread / sm.shrink;  // the resamples' kernels' spread
    const long double lo = sm.mean + (set.smallest() - sm.mean) / sm.shrink - 10 * own;
    const long double hi = sm.mean + (set.largest() - sm.mean) / sm.shrink + 10 * own;
    const auto bins = static_cast<std::int64_t>(std::ceil((hi - lo) / width));
    numerics::require_memory(static_cast<std::uint64_t>(bins), 5 * sizeof(double));
    // The resamples' density c f_h(mean + c (y - mean)) at each bin's edges
    // and middle, for Simpson's rule.
    std::vector<double> t(static_cast<std::size_t>(2 * bins + 1));
    for (std::size_t j = 0; j < t.size(); ++j)
        t[j] = static_cast<double>(sm.mean + sm.shrink * (lo + width * j / 2 - sm.mean));
    const Curves curves = evaluate(set, sm.spread, {}, t);
    const std::vector<double>& f = curves.values[density];
    r.mass.resize(static_cast<std::size_t>(bins));
    long double total = 0;
    for (std::size_t b = 0; b < r.mass.size(); ++b) {
        r.mass[b] = f[2 * b] + 4 * f[2 * b + 1] + f[2 * b + 2];
        total += r.mass[b];
    }
    for (double& m : r.mass)
        m = static_cast<double>(m / total);
    // The last bin takes whatever is left, so the counts always add up to n.
    r.rest.resize(r.mass.size());
    long double above = 0;
    for (std::size_t b = r.mass.size(); b-- > 0;) {
        above += r.mass[b];
        r.rest[b] = b + 1 == r.mass.size() ? r.mass[b] : static_cast<double>(above);
    }
    const auto reach =
        static_cast<std::size_t>(BinnedResamples::reach * BinnedResamples::per_spread);
    r.weight.resize(reach + 1);
    r.slope.resize(reach + 1);
    for (std::size_t d = 0; d <= reach; ++d) {
        const double u = static_cast<double>(d) / BinnedResamples::per_spread;
        r.weight[d] = std::exp(-u * u / 2);
        r.slope[d] = u * r.weight[d];
    }
    return r;
}

bool binned_has_more(const BinnedResamples& r, std::int64_t n, int at_most,
                     std::mt19937_64& generator) {
    // The multinomial draw of the n values' bins, a binomial per bin.
    std::vector<double> count(r.mass.size(), 0.0);
    std::int64_t left = n;
    for (std::size_t b = 0; b < r.mass.size() && left > 0; ++b) {
        const double p = r.rest[b] > 0 ? std::min(1.0, r.mass[b] / r.rest[b]) : 1.0;
        const std::int64_t k = std::binomial_distribution<std::int64_t>(left, p)(generator);
        count[b] = static_cast<double>(k);
        left -= k;
    }
    // f' at each bin's centre, from the counts within reach (u = y - x > 0
    // pulls f' up), and its sign walked from left to right.
    const auto reach = static_cast<std::ptrdiff_t>(r.weight.size() - 1);
    const auto bins = static_cast<std::ptrdiff_t>(count.size());
    int modes = 0, last = 0;
    for (std::ptrdiff_t j = 0; j < bins; ++j) {
        double f = 0, slope = 0;
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, j - reach),
                             to = std::min(bins - 1, j + reach);
        for (std::ptrdiff_t b = from; b <= to; ++b) {
            const double c = count[static_cast<std::size_t>(b)];
            if (c == 0) continue;
            const auto d = static_cast<std::size_t>(b > j ? b - j : j - b);
            f += c * r.weight[d];
            slope += b > j ? c * r.slope[d] : -c * r.slope[d];
        }
        const int sign = sign_of(slope, f);
        if (sign == 0) continue;
        modes += last > 0 && sign < 0;
        last = sign;
    }
    return modes > at_most;
}

void require_test(const Boundary& boundary, int at_most, int resamples) {
    if (at_most < 1)
        throw numerics::ActionError::out_of_range(
            "the mode test is of at most 1 or more modes, not " + std::to_string(at_most));
    require_resamples(resamples);
    if (boundary.declared())
        throw numerics::ActionError::not_offered(
            "the mode test's smoothed bootstrap is of the estimate on the whole line: it takes no "
            "declared bound");
}

}  // namespace

ModeTest mode_test(const SampleSet& set, const Boundary& boundary, int at_most, int resamples,
                   std::uint64_t random_start, numerics::Progress* progress, ResamplePath path) {
    require_test(boundary, at_most, resamples);
    ModeTest test{at_most, critical_spread(set, boundary, at_most, progress), 1, resamples};
    if (progress) progress->total.store(progress->done.load() + resamples);
    const double h = test.critical_spread;
    if (std::isnan(h))
        throw numerics::ActionError::not_offered(
            "the mode test of at most " + std::to_string(at_most) +
            " modes has no critical spread: even the widest spread shows more");
    // No settable spread has more than K modes: nothing speaks against K.
    if (h == spread_range(set).low) return test;
    const MeanAndDeviation m = moments_of(set.values());
    const Smoothing sm{m.mean, h, std::sqrt(1 + (h / m.deviation) * (h / m.deviation))};
    const bool exact = path == ResamplePath::exact ||
                       (path == ResamplePath::chosen && set.size() <= exact_mode_test_up_to);
    const BinnedResamples binned = exact ? BinnedResamples{} : binned_resamples(set, sm);
    std::vector<unsigned char> more(static_cast<std::size_t>(resamples), 0);
    numerics::for_each_share(resamples, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t r = begin; r < end; ++r) {
            std::mt19937_64 generator = generator_for(random_start, static_cast<std::uint64_t>(r));
            more[static_cast<std::size_t>(r)] =
                exact ? exact_has_more(set, sm, at_most, generator)
                      : binned_has_more(binned, set.size(), at_most, generator);
            numerics::step_done(progress);
        }
    });
    test.p = static_cast<double>(std::ranges::count(more, 1)) / resamples;
    return test;
}

}  // namespace estimate
