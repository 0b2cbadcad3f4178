/*
 * Turns a sketch's binned moments into kernel sums at given points, and picks a spread from the
 * same bins. bins_of converts the stored form, from which the SketchSums constructor builds a
 * pyramid of rows, each joined in twos from the last; later calls only read it. sums() chooses one
 * row for the spread, then point_sums walks the bins near each point and its images while add_bin
 * adds their truncated series. rule() reads the finest row alone. Joining, searching and the
 * quartiles all need filled bins in ascending index order.
 */
#include "estimate/sketch_sums.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/number_text.h"
#include "estimate/images.h"
#include "numerics/action_error.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"

namespace estimate {

SketchBins bins_of(const sketch::Sketch& s) {
    SketchBins bins{s.header.from, s.header.width(), s.header.bins, {},
                    s.count,       s.smallest,       s.largest};
    bins.filled.reserve(s.bins.size());
    for (const sketch::Bin& b : s.bins) {
        SketchBin bin{b.index, {}};
        bin.m[0] = b.weight;
        for (int k = 0; k < sketch::powers; ++k)
            bin.m[k + 1] = b.sums[k];
        bins.filled.push_back(bin);
    }
    return bins;
}

namespace {

using Moments9 = std::array<long double, sketch_moments>;

// The bins twice as wide: a child's offset in its parent's width is
// e' = (e -+ 1/2) / 2, so sum e'^k = 2^-k sum_j binom(k, j) (-+1/2)^(k-j) sum e^j.
SketchBins joined(const SketchBins& finer) {
    // Built once, on the first call, and indexed [side][k][j], side 0 being the even child, whose
    // centre lies left of its parent's. Such a child with weight 4 and sum e = 1 gives the parent
    // 4 * (-1/4) + 1 * (1/2) = -1/2 for k = 1.
    static const auto weights = [] {
        std::array<std::array<Moments9, sketch_moments>, 2> w{};
        std::array<std::array<long double, sketch_moments>, sketch_moments> binomial{};
        for (int k = 0; k < sketch_moments; ++k) {
            binomial[k][0] = binomial[k][k] = 1;
            for (int j = 1; j < k; ++j)
                binomial[k][j] = binomial[k - 1][j - 1] + binomial[k - 1][j];
        }
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < sketch_moments; ++k)
                for (int j = 0; j <= k; ++j)
                    w[side][k][j] = binomial[k][j] * std::ldexp(1.0L, -k) *
                                    std::pow(side ? 0.5L : -0.5L, k - j);
        return w;
    }();
    // The copy keeps from, count and the extremes. As from stays put, parent b covers children 2b
    // and 2b + 1, and an odd count of bins rounds up (5 become 3).
    SketchBins row = finer;
    row.width = 2 * finer.width;
    row.bins = (finer.bins + 1) / 2;
    row.filled.clear();
    for (const SketchBin& child : finer.filled) {
        const std::int64_t parent = child.index / 2;
        if (row.filled.empty() || row.filled.back().index != parent)
            row.filled.push_back(SketchBin{parent, {}});
        const auto& w = weights[child.index % 2];
        Moments9& m = row.filled.back().m;
        for (int k = 0; k < sketch_moments; ++k)
            for (int j = 0; j <= k; ++j)
                m[k] += w[k][j] * child.m[j];
    }
    return row;
}

// Adds to s the sums S_0 .. S_3 of a bin's values (or their mirror images)
// whose centre lies v spreads from the point, r = width / spread.
void add_bin(const Moments9& m, long double v, long double r, bool mirrored, long double (&s)[4]) {
    // M_k = sum (r e)^k, an image's e being -e; T_k = (-1)^k He_k(v) / k!.
    Moments9 M{}, T{};
    long double power = 1, hermite = 1, previous = 0, factorial = 1;
    for (int k = 0; k < sketch_moments; ++k) {
        M[k] = m[k] * power;
        power *= mirrored ? -r : r;
        T[k] = (k % 2 ? -hermite : hermite) / factorial;
        // He_(k+1) = v He_k - k He_(k-1), so T runs 1, -v, (v^2 - 1) / 2 and on; factorial is k!
        // when T[k] is formed.
        const long double next = v * hermite - k * previous;
        previous = hermite;
        hermite = next;
        factorial *= k + 1;
    }
    // These are the series times (r e)^0 to (r e)^3, from which expanding (v + r e)^j gives each
    // sum below. Each extra factor shifts the moment index by one, so the shifted series stop
    // earlier, where the moments end.
    long double a = 0, b = 0, c = 0, d = 0;
    for (int k = 0; k < sketch_moments; ++k) {
        a += T[k] * M[k];
        if (k + 1 < sketch_moments) b += T[k] * M[k + 1];
        if (k + 2 < sketch_moments) c += T[k] * M[k + 2];
        if (k + 3 < sketch_moments) d += T[k] * M[k + 3];
    }
    const long double weight = std::exp(-v * v / 2), v2 = v * v;
    s[0] += weight * a;
    s[1] += weight * (v * a + b);
    s[2] += weight * (v2 * a + 2 * v * b + c);
    s[3] += weight * (v2 * v * a + 3 * v2 * b + 3 * v * c + d);
}

// The sums at x from the bins of one row, every image within reach.
PointSums point_sums(const SketchBins& row, double spread, const Reflection& reflection, double x,
                     long double reach) {
    PointSums p;
    const long double s = spread, r = row.width / s;
    const long double lo = x - reach, hi = x + reach;
    for_each_image(row.smallest, row.largest, reflection, lo, hi, [&](const Image& image) {
        long double from = image.preimage(lo), to = image.preimage(hi);
        // A mirror image reverses the window when it is taken back to the values' own axis.
        if (from > to) std::swap(from, to);
        const auto first = static_cast<std::int64_t>(std::floor((from - row.from) / row.width));
        const auto last = static_cast<std::int64_t>(std::floor((to - row.from) / row.width));
        // first may name an empty bin or lie before the row's start, so the search takes the next
        // filled bin.
        auto bin = std::lower_bound(
            row.filled.begin(), row.filled.end(), first,
            [](const SketchBin& b, std::int64_t index) { return b.index < index; });
        for (; bin != row.filled.end() && bin->index <= last; ++bin) {
            const long double centre = row.from + (bin->index + 0.5L) * row.width;
            const long double v = (image.sign * centre + image.shift - x) / s;
            add_bin(bin->m, v, r, image.sign < 0, p.s);
        }
    });
    return p;
}

// Spreads and widths as the message gives them.
[[noreturn]] void refuse_spread(double width) {
    throw numerics::ActionError::beyond_doubles(
        "this sketch's bins are " + number_text::shortest(width) + " wide: spreads from " +
        number_text::shortest(sketch_bins_per_spread * width));
}

}  // namespace

SketchSums::SketchSums(SketchBins finest) {
    for (const SketchBin& b : finest.filled)
        weight_ += b.m[0];
    levels_.push_back(std::move(finest));
    // Halving brings the indexes together, so the joining ends: filled bins 0 and 5 become 0 and
    // 2, then 0 and 1, then one bin.
    while (levels_.back().filled.size() > 1)
        levels_.push_back(joined(levels_.back()));
}

void SketchSums::require(double spread) const {
    // The negated comparison refuses a NaN spread too.
    if (!(spread >= narrowest())) refuse_spread(finest().width);
}

std::vector<PointSums> SketchSums::sums(double spread, const Reflection& reflection,
                                        std::span<const double> points) const {
    // Needed first because the search below starts at the finest row without testing it; a
    // narrower spread would get bins too wide for the truncated series.
    require(spread);
    // The coarsest row whose bins are at most spread / 4 wide.
    std::size_t level = 0;
    // With finest bins 0.01 wide, spread 0.1 steps up to 0.02 (4 * 0.02 = 0.08) but not to 0.04
    // (0.16).
    while (level + 1 < levels_.size() &&
           levels_[level + 1].width * sketch_bins_per_spread <= spread)
        ++level;
    const SketchBins& row = levels_[level];
    // Beyond this a value's weight is below 1e-20 of its peak over 10^8 values;
    // a bin reaches half its width further.
    const long double reach =
        spread * std::sqrt(2 * std::log(static_cast<double>(std::max(weight_, 2.0L))) + 110.0L) +
        row.width;
    numerics::require_memory(points.size(), sizeof(PointSums));
    std::vector<PointSums> out(points.size());
    numerics::for_each_share(static_cast<std::int64_t>(points.size()), 1,
                             [&](std::int64_t begin, std::int64_t end) {
                                 for (std::int64_t j = begin; j < end; ++j)
                                     out[j] = point_sums(row, spread, reflection, points[j], reach);
                             });
    return out;
}

bandwidth::Estimate SketchSums::rule(bandwidth::Rule rule) const {
    if (rule != bandwidth::Rule::scott && rule != bandwidth::Rule::silverman)
        throw numerics::ActionError::not_offered(
            std::string(bandwidth::name(rule)) +
            " needs the values themselves, which a sketch does not hold: its spread is set by "
            "Scott's or Silverman's rule or given as a value");
    const SketchBins& bins = finest();
    const long double w = bins.width;
    const auto centre = [&](const SketchBin& b) { return bins.from + (b.index + 0.5L) * w; };
    long double total = 0;
    // A value is centre + w e, so its offset within the bin still counts towards the mean.
    for (const SketchBin& b : bins.filled)
        total += b.m[0] * centre(b) + w * b.m[1];
    const long double mean = total / weight_;
    long double squares = 0;
    for (const SketchBin& b : bins.filled) {
        const long double d = centre(b) - mean;
        squares += b.m[0] * d * d + 2 * d * w * b.m[1] + w * w * b.m[2];
    }
    const long double sd = std::sqrt(squares / (weight_ - 1));
    // The value at rank (n - 1) p, placed linearly within the bin holding it.
    const auto quantile = [&](long double p) {
        const long double rank = (weight_ - 1) * p;
        long double below = 0;
        for (const SketchBin& b : bins.filled) {
            // Value i of a bin's m, counted from 0, is taken to lie (i + 1/2) / m of the way
            // across: rank 1 in a first bin of 4 lands at 0.375 of the width.
            if (rank < below + b.m[0])
                return centre(b) - w / 2 + (rank - below + 0.5L) / b.m[0] * w;
            below += b.m[0];
        }
        return static_cast<long double>(bins.largest);
    };
    const long double iqr = quantile(0.75L) - quantile(0.25L);
    const long double factor = rule == bandwidth::Rule::scott ? 1.06L : 0.9L;
    // The smaller scale limits the pull of long tails on the standard deviation. With sd 2, iqr
    // 2.68 and weight 100000, Scott's factor gives 1.06 * 2 * 0.1 = 0.212.
    const long double scale = iqr > 0 ? std::min(sd, iqr / 1.34L) : sd;
    const double h = static_cast<double>(factor * scale * std::pow(weight_, -0.2L));
    // A rule can yield a spread narrower than the bins serve, which is refused here rather than
    // returned.
    require(h);
    return {h, ""};
}

}  // namespace estimate
