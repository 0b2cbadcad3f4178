#include "estimate/kernel_sums.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "data/number_text.h"
#include "estimate/exp_lanes.h"
#include "estimate/images.h"
#include "estimate/sketch_sums.h"
#include "numerics/action_error.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"
#include "numerics/sorted_runs.h"

namespace estimate {

namespace {

using std::int64_t;

// A point's values of one image within its reach: values[lo .. hi), and how
// they are summed.
enum class Way : std::uint8_t { direct, level, fly };
struct Window {
    Image image;
    int64_t lo = 0, hi = 0;
    Way way = Way::direct;
    const BinRow* level = nullptr;  // the set's row its bins come from
};

struct Plan {
    double offset = 0;  // the nearest value's u^2
    std::vector<Window> windows;
};

// Where y falls among the values of an image: the first of their indices at
// or above y's preimage, and the distance from y to the nearest of them.
struct Place {
    int64_t at = 0;
    long double nearest = 0;
};
Place place_of(std::span<const double> values, const Image& image, long double y) {
    const double x = static_cast<double>(image.preimage(y));
    Place p{std::lower_bound(values.begin(), values.end(), x) - values.begin(),
            std::numeric_limits<long double>::infinity()};
    for (const int64_t i : {p.at - 1, p.at})
        if (i >= 0 && i < static_cast<int64_t>(values.size()))
            p.nearest = std::min(
                p.nearest,
                std::fabs(image.sign * static_cast<long double>(values[i]) + image.shift - y));
    return p;
}

// The first index whose value is not `before` (true of the lower values,
// false of the rest), sought from `at` either way by galloping: a window is
// short next to the values.
template <class Before>
int64_t boundary_near(std::span<const double> values, int64_t at, const Before& before) {
    const auto n = static_cast<int64_t>(values.size());
    int64_t lo = at, hi = at;  // before(values[lo - 1]) and !before(values[hi]), as far as known
    for (int64_t step = 1; lo > 0 && !before(values[lo - 1]); step *= 2)
        lo = std::max<int64_t>(0, lo - step);
    for (int64_t step = 1; hi < n && before(values[hi]); step *= 2)
        hi = std::min(n, hi + step);
    return std::partition_point(values.begin() + lo, values.begin() + hi, before) - values.begin();
}

// Bins of `width` across `length`, counted no further than any window's
// values reach: a window wider than the doubles' range counts as sparse.
int64_t bins_across(long double length, double width) {
    constexpr long double most = 0x1p40L;
    return static_cast<int64_t>(std::min(length / width, most)) + 2;
}

// A bin costs the Hermite series of a few values: past this many values to
// one of its bins, a window is cheaper binned.
constexpr int64_t values_per_bin_cost = 3;
// At most this many bins are made for one spread, beyond the set's own.
constexpr int64_t most_fly_bins = int64_t{1} << 18;

Plan plan_point(const SampleSet& set, double spread, const Reflection& r, double x, double log_n,
                SumsPath path) {
    const std::span<const double> values = set.values();
    // The reach of the values alone bounds that of every image's nearest one.
    const Place alone = place_of(values, Image{}, x);
    const auto reach_for = [&](long double nearest, std::size_t images) {
        const double log_images = images > 1 ? std::log(static_cast<double>(images)) : 0.0;
        return spread * std::sqrt(nearest * nearest + 2 * (log_n + log_images) + 110);
    };
    std::vector<std::pair<Image, Place>> places;
    const long double first_reach = reach_for(alone.nearest / spread, 1);
    for_each_image(
        set.smallest(), set.largest(), r, x - first_reach, x + first_reach,
        [&](const Image& image) {
            places.push_back({image, image.identity() ? alone : place_of(values, image, x)});
        });
    long double nearest = alone.nearest;
    for (const auto& [image, place] : places)
        nearest = std::min(nearest, place.nearest);
    nearest /= spread;
    Plan plan;
    plan.offset = static_cast<double>(nearest * nearest);
    const long double reach = reach_for(nearest, places.size());
    // A bin's series is cut where its terms' error relative to themselves,
    // about (|v| eps)^20 / 20!, stays below 1e-16 at the nearest value's
    // distance: bins a spread / 2 wide within 5 spreads of it, narrower
    // beyond, where the nearest value's weight is factored out.
    constexpr long double wide_bins_reach = 5.0L;
    const BinRow* level =
        set.level_for(static_cast<double>(spread * std::min(1.0L, wide_bins_reach / nearest)));
    const bool fly_serves = nearest <= wide_bins_reach;
    const double fly_width = std::ldexp(1.0, bin_exponent_for(spread));
    for (const auto& [image, place] : places) {
        long double from = image.preimage(x - reach), to = image.preimage(x + reach);
        if (from > to) std::swap(from, to);
        Window w{image, 0, 0, Way::direct, level};
        const double first = static_cast<double>(from), last = static_cast<double>(to);
        w.lo = boundary_near(values, place.at, [first](double v) { return v < first; });
        w.hi =
            boundary_near(values, std::max(w.lo, place.at), [last](double v) { return v <= last; });
        if (w.lo >= w.hi) continue;
        const int64_t count = w.hi - w.lo;
        const double width = level ? level->width() : fly_width;
        const bool dense = count > values_per_bin_cost * bins_across(to - from, width);
        if (path == SumsPath::binned || (path == SumsPath::chosen && dense))
            w.way = level ? Way::level : fly_serves ? Way::fly : Way::direct;
        plan.windows.push_back(w);
    }
    return plan;
}

// Bins made for this spread over the values that windows to be binned hold,
// each merged run of their indices a row of its own.
struct FlyRows {
    std::vector<std::pair<int64_t, int64_t>> ranges;  // values[first, last) of each row
    std::vector<BinRow> rows;

    const BinRow* row_holding(int64_t lo) const {
        const auto at =
            std::upper_bound(ranges.begin(), ranges.end(), lo,
                             [](int64_t i, const auto& range) { return i < range.first; });
        return &rows[static_cast<std::size_t>(at - ranges.begin() - 1)];
    }
};

// Makes the rows, or sums those windows value by value instead where the
// rows would take more than most_fly_bins, or, unless told to bin, where
// the windows share too few of their values for binning them once to pay.
FlyRows make_fly_rows(const SampleSet& set, double spread, std::vector<Plan>& plans,
                      SumsPath path) {
    FlyRows fly;
    std::vector<std::pair<int64_t, int64_t>> wanted;
    int64_t summed = 0;
    for (const Plan& p : plans)
        for (const Window& w : p.windows)
            if (w.way == Way::fly) {
                wanted.push_back({w.lo, w.hi});
                summed += w.hi - w.lo;
            }
    if (wanted.empty()) return fly;
    std::sort(wanted.begin(), wanted.end());
    for (const auto& range : wanted)
        if (fly.ranges.empty() || range.first > fly.ranges.back().second)
            fly.ranges.push_back(range);
        else
            fly.ranges.back().second = std::max(fly.ranges.back().second, range.second);
    const std::span<const double> values = set.values();
    const int exponent = bin_exponent_for(spread);
    const double width = std::ldexp(1.0, exponent);
    long double bins = 0;
    int64_t binned = 0;
    for (const auto& [first, last] : fly.ranges) {
        bins += (static_cast<long double>(values[last - 1]) - values[first]) / width + 1;
        binned += last - first;
    }
    constexpr int64_t windows_per_value = 3;
    const bool shared = path == SumsPath::binned || summed > windows_per_value * binned;
    if (bins > most_fly_bins || !shared) {
        for (Plan& p : plans)
            for (Window& w : p.windows)
                if (w.way == Way::fly) w.way = Way::direct;
        fly.ranges.clear();
        return fly;
    }
    // A row for each range, the cores sharing the rows (each row on one).
    fly.rows.resize(fly.ranges.size());
    numerics::for_each_share(
        static_cast<int64_t>(fly.ranges.size()), 1, [&](int64_t begin, int64_t end) {
            for (auto r = static_cast<std::size_t>(begin); r < static_cast<std::size_t>(end); ++r) {
                const auto [first, last] = fly.ranges[r];
                fly.rows[r] =
                    bin_values(values, first, last, lower_edge(values[first], width), exponent);
            }
        });
    return fly;
}

// A row's moments in units of the spread, made once for all points.
struct ScaledRow {
    const BinRow* row = nullptr;
    std::vector<MomentLanes> lanes;  // bins 4q .. 4q + 3 in block q
};

ScaledRow scaled(const BinRow& row, double spread) {
    const std::size_t blocks = (row.bins.size() + 3) / 4;
    ScaledRow s{&row, std::vector<MomentLanes>(blocks)};
    const double ratio = row.width() / spread;
    const std::span<const Moments> bins = row.bins;
    for (std::size_t q = 0; q < blocks; ++q)
        s.lanes[q] = scaled_moments(
            bins.subspan(4 * q, std::min<std::size_t>(4, bins.size() - 4 * q)), ratio);
    return s;
}

// Whether y - x stays within the doubles for every y from lo to hi.
bool within_doubles(double lo, double hi, double x) {
    return std::isfinite(lo - x) && std::isfinite(hi - x);
}

// The window's values term by term, four at a time in double lanes whose
// sums pass to the extended ones every 256 terms (so a long window keeps
// its sums' rounding to that of 256 terms); a run of four or more equal
// values at once.
void add_values(std::span<const double> values, const Window& w, double x, double spread,
                double offset, long double (&s)[4]) {
    const long double base = w.image.shift - x;
    // x - y is exact for the values themselves wherever their term counts;
    // where it leaves the doubles (values at both their ends), it is taken
    // in extended precision, as an image's is.
    const bool identity = w.image.identity() && within_doubles(values[w.lo], values[w.hi - 1], x);
    const auto u_of = [&](double y) {
        return identity ? (y - x) / spread
                        : static_cast<double>((w.image.sign * static_cast<long double>(y) + base) /
                                              spread);
    };
    v4d lanes[4] = {};
    int blocks = 0;
    const auto flush = [&] {
        for (int k = 0; k < 4; ++k) {
            s[k] += (static_cast<long double>(lanes[k][0]) + lanes[k][1]) +
                    (static_cast<long double>(lanes[k][2]) + lanes[k][3]);
            lanes[k] = v4d{};
        }
        blocks = 0;
    };
    for (int64_t i = w.lo; i < w.hi;) {
        if (i + 4 <= w.hi && values[i + 3] != values[i]) {
            const v4d u = {u_of(values[i]), u_of(values[i + 1]), u_of(values[i + 2]),
                           u_of(values[i + 3])};
            const v4d q = u * u;
            const v4d weight = exp_lanes(-(q - offset) / 2);
            lanes[0] += weight;
            lanes[1] += u * weight;
            lanes[2] += q * weight;
            lanes[3] += q * u * weight;
            i += 4;
            if (++blocks == 64) flush();
            continue;
        }
        const int64_t next = numerics::run_end(i, w.hi, [&](int64_t k) { return values[k]; });
        const double u = u_of(values[i]);
        const long double weight =
            std::exp(-(u * u - offset) / 2) * static_cast<long double>(next - i);
        s[0] += weight;
        const long double lu = u;
        s[1] += lu * weight;
        s[2] += lu * lu * weight;
        s[3] += lu * lu * lu * weight;
        i = next;
    }
    flush();
}

// The bins that hold the window's values, four at a time: those of the
// first and last block beyond the window hold values too, which adds terms
// of real values, never loses one.
void add_bins(std::span<const double> values, const ScaledRow& row, const Window& w, double x,
              double spread, double offset, long double (&s)[4]) {
    const BinRow& bins = *row.row;
    const int64_t first = bins.bin_of(values[w.lo]) / 4, last = bins.bin_of(values[w.hi - 1]) / 4;
    const bool mirrored = w.image.sign < 0;
    const long double base = w.image.shift - x;
    // A block's lanes past the row's last bin hold nothing; they take its
    // centre, which the doubles hold wherever the row ends.
    const auto last_bin = static_cast<int64_t>(bins.bins.size()) - 1;
    const auto centre = [&](int64_t b) { return bins.centre(std::min(b, last_bin)); };
    const bool identity =
        w.image.identity() && within_doubles(centre(4 * first), centre(4 * last + 3), x);
    const auto v_of = [&](int64_t b) {
        const double c = centre(b);
        return identity ? (c - x) / spread
                        : static_cast<double>((w.image.sign * static_cast<long double>(c) + base) /
                                              spread);
    };
    v4d sums[4] = {};
    for (int64_t q = first; q <= last; ++q) {
        const MomentLanes& m = row.lanes[static_cast<std::size_t>(q)];
        if (m[0][0] + m[0][1] + m[0][2] + m[0][3] == 0) continue;  // counts: none below 0
        const v4d v = {v_of(4 * q), v_of(4 * q + 1), v_of(4 * q + 2), v_of(4 * q + 3)};
        estimate::add_bins(m, v, offset, mirrored, sums);
    }
    for (int k = 0; k < 4; ++k)
        s[k] += (static_cast<long double>(sums[k][0]) + sums[k][1]) +
                (static_cast<long double>(sums[k][2]) + sums[k][3]);
}

}  // namespace

std::vector<PointSums> kernel_sums(const SampleSet& set, double spread,
                                   const Reflection& reflection, std::span<const double> points,
                                   SumsPath path) {
    // Narrower, the bins' inverse widths would pass the largest double.
    if (!(spread >= narrowest_spread))
        throw numerics::ActionError::beyond_doubles("spread " + number_text::shortest(spread) +
                                                    " is narrower than " +
                                                    number_text::shortest(narrowest_spread) +
                                                    ", the smallest normal double, which the "
                                                    "sums need");
    if (const SketchSums* sketch = set.sketch()) return sketch->sums(spread, reflection, points);
    const auto count = static_cast<int64_t>(points.size());
    numerics::require_memory(points.size(), sizeof(Plan) + sizeof(PointSums));
    std::vector<Plan> plans(points.size());
    const double log_n = std::log(static_cast<double>(set.size()));
    numerics::for_each_share(count, 1, [&](int64_t begin, int64_t end) {
        for (int64_t j = begin; j < end; ++j)
            plans[j] = plan_point(set, spread, reflection, points[j], log_n, path);
    });
    const FlyRows fly = make_fly_rows(set, spread, plans, path);
    // Each row's moments in the spread's units, for the rows some window uses.
    const std::span<const BinRow> levels = set.levels();
    std::vector<ScaledRow> level_scaled(levels.size());
    for (const Plan& p : plans)
        for (const Window& w : p.windows)
            if (w.way == Way::level) {
                ScaledRow& row = level_scaled[static_cast<std::size_t>(w.level - levels.data())];
                if (!row.row) row = scaled(*w.level, spread);
            }
    std::vector<ScaledRow> fly_scaled;
    for (const BinRow& row : fly.rows)
        fly_scaled.push_back(scaled(row, spread));

    std::vector<PointSums> sums(points.size());
    const std::span<const double> values = set.values();
    numerics::for_each_share(count, 1, [&](int64_t begin, int64_t end) {
        for (int64_t j = begin; j < end; ++j) {
            PointSums& out = sums[j];
            out.offset = plans[j].offset;
            for (const Window& w : plans[j].windows) {
                if (w.way == Way::direct)
                    add_values(values, w, points[j], spread, out.offset, out.s);
                else if (w.way == Way::level)
                    add_bins(values,
                             level_scaled[static_cast<std::size_t>(w.level - levels.data())], w,
                             points[j], spread, out.offset, out.s);
                else
                    add_bins(values,
                             fly_scaled[static_cast<std::size_t>(fly.row_holding(w.lo) -
                                                                 fly.rows.data())],
                             w, points[j], spread, out.offset, out.s);
            }
        }
    });
    return sums;
}

}  // namespace estimate
