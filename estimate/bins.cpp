#include "estimate/bins.h"

#include <algorithm>
#include <cmath>

#include "estimate/exp_lanes.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"
#include "numerics/sorted_runs.h"

namespace estimate {

std::int64_t BinRow::bin_of(double x) const {
    // Exact: a power of two scales, and x - origin is exact where x is near
    // the origin; far from it a rounding only moves x within its bin's reach.
    const long double scaled = std::floor(widths_above_origin(x));
    const auto last = static_cast<long double>(bins.size()) - 1;
    return static_cast<std::int64_t>(std::clamp(scaled, 0.0L, last));
}

long double lower_edge(double x, double width) {
    const double edge = std::floor(x / width) * width;
    return std::isfinite(edge) ? edge : std::floor(static_cast<long double>(x) / width) * width;
}

int bin_exponent_for(double spread) {
    int exponent = 0;
    // spread / bins_per_spread = m 2^exponent, m in [1/2, 1)
    std::frexp(spread / bins_per_spread, &exponent);
    return exponent - 1;
}

namespace {

static_assert(moment_count == 23, "the powers below go to eps^22");

// Adds eps^0 .. eps^22 of four values to four lanes of the moments. The
// powers come from a tree of products (each power of two times the powers
// below it), five deep rather than a chain of twenty-two: they round a
// little differently, far below what the bins must hold.
void add_powers(const v4d& e, v4d (&sums)[moment_count]) {
    const v4d e2 = e * e, e3 = e2 * e, e4 = e2 * e2;
    const v4d e5 = e4 * e, e6 = e4 * e2, e7 = e4 * e3, e8 = e4 * e4, e16 = e8 * e8;
    sums[0] += 1;
    sums[1] += e;
    sums[2] += e2;
    sums[3] += e3;
    sums[4] += e4;
    sums[5] += e5;
    sums[6] += e6;
    sums[7] += e7;
    sums[8] += e8;
    sums[9] += e8 * e;
    sums[10] += e8 * e2;
    sums[11] += e8 * e3;
    sums[12] += e8 * e4;
    sums[13] += e8 * e5;
    sums[14] += e8 * e6;
    sums[15] += e8 * e7;
    sums[16] += e16;
    sums[17] += e16 * e;
    sums[18] += e16 * e2;
    sums[19] += e16 * e3;
    sums[20] += e16 * e4;
    sums[21] += e16 * e5;
    sums[22] += e16 * e6;
}

// Adds `repeats` times eps^0 .. eps^22 to a bin's moments.
void add_run(Moments& m, double eps, double repeats) {
    double power = repeats;
    for (double& moment : m) {
        moment += power;
        power *= eps;
    }
}

// The values[first, last) of bin b, all in it, added to its moments: four
// at a time, a run of four or more equal values (a point mass, a rounded
// value) at once.
void add_bin_values(const BinRow& row, std::int64_t b, std::span<const double> values,
                    std::int64_t first, std::int64_t last, Moments& m) {
    const double centre = row.centre(b), per_width = 1 / row.width();  // exact: a power of two
    const auto eps = [&](double x) { return (x - centre) * per_width; };
    const auto value = [&](std::int64_t k) { return values[k]; };
    v4d sums[moment_count] = {};
    std::int64_t i = first;
    while (i < last) {
        if (i + 4 <= last && values[i + 3] != values[i]) {
            add_powers(
                v4d{eps(values[i]), eps(values[i + 1]), eps(values[i + 2]), eps(values[i + 3])},
                sums);
            i += 4;
            continue;
        }
        const std::int64_t next = numerics::run_end(i, last, value);
        add_run(m, eps(values[i]), static_cast<double>(next - i));
        i = next;
    }
    for (int k = 0; k < moment_count; ++k)
        m[k] += (sums[k][0] + sums[k][1]) + (sums[k][2] + sums[k][3]);
}

}  // namespace

BinRow bin_values(std::span<const double> values, std::int64_t first, std::int64_t last,
                  long double origin, int exponent) {
    BinRow row(origin, exponent);
    if (first >= last) return row;
    const auto count =
        static_cast<std::int64_t>(std::floor(row.widths_above_origin(values[last - 1]))) + 1;
    numerics::require_memory(static_cast<std::uint64_t>(count), sizeof(Moments));
    row.bins.assign(static_cast<std::size_t>(count), Moments{});
    // A share begins at the first value of a bin, so that each bin is summed
    // by one core, in the values' order; a bin may hold many values.
    const auto bin_at = [&](std::int64_t i) { return row.bin_of(values[i]); };
    const auto share_start = [&](std::int64_t i) {
        if (i <= first) return first;
        if (i >= last) return last;
        return numerics::run_end(i - 1, last, bin_at);
    };
    numerics::for_each_share(last - first, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = share_start(first + begin), stop = share_start(first + end);
             i < stop;) {
            const std::int64_t next = numerics::run_end(i, stop, bin_at);
            const std::int64_t b = row.bin_of(values[i]);
            add_bin_values(row, b, values, i, next, row.bins[static_cast<std::size_t>(b)]);
            i = next;
        }
    });
    return row;
}

BinRow coarser(const BinRow& finer) {
    // A child's offset in its parent's width is eps / 2 -+ 1/4; the weights
    // binomial(k, j) 2^-j (-+1/4)^(k - j) are exact in double.
    static const auto weights = [] {
        std::array<std::array<std::array<double, moment_count>, moment_count>, 2> w{};
        std::array<std::array<double, moment_count>, moment_count> binomial{};
        for (int k = 0; k < moment_count; ++k) {
            binomial[k][0] = binomial[k][k] = 1;
            for (int j = 1; j < k; ++j)
                binomial[k][j] = binomial[k - 1][j - 1] + binomial[k - 1][j];
        }
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < moment_count; ++k)
                for (int j = 0; j <= k; ++j)
                    w[side][k][j] =
                        binomial[k][j] * std::ldexp(1.0, -j) * std::pow(side ? 0.25 : -0.25, k - j);
        return w;
    }();
    BinRow row(finer.origin, finer.exponent + 1);
    row.bins.assign((finer.bins.size() + 1) / 2, Moments{});
    for (std::size_t b = 0; b < finer.bins.size(); ++b) {
        const Moments& child = finer.bins[b];
        if (child[0] == 0) continue;
        const auto& w = weights[b % 2];
        Moments& parent = row.bins[b / 2];
        for (int k = 0; k < moment_count; ++k) {
            double moved = 0;
            for (int j = 0; j <= k; ++j)
                moved += w[k][j] * child[j];
            parent[k] += moved;
        }
    }
    return row;
}

MomentLanes scaled_moments(std::span<const Moments> four, double width_over_spread) {
    MomentLanes scaled{};
    for (std::size_t lane = 0; lane < four.size(); ++lane) {
        double power = 1;
        for (int k = 0; k < moment_count; ++k) {
            scaled[k][lane] = four[lane][k] * power;
            power *= width_over_spread;
        }
    }
    return scaled;
}

void add_bins(const MomentLanes& m, const v4d& v, double offset, bool mirrored, v4d (&sums)[4]) {
    // t_k = He_k(v) (-1)^k / k!, and the series of the moments of eps^0 .. eps^3
    // times it. A mirror image's eps is the bin's -eps: its moment k changes
    // sign with k, which takes the (-1)^k out of t_k and negates b and d.
    static constexpr auto factors = [] {
        std::array<double, hermite_terms> f{};
        double inverse_factorial = 1;
        for (int k = 0; k < hermite_terms; ++k) {
            f[k] = inverse_factorial;
            inverse_factorial /= k + 1;
        }
        return f;
    }();
    const double odd = mirrored ? 1 : -1;
    v4d a = {}, b = {}, c = {}, d = {};
    v4d previous = {}, hermite = v4d{} + 1;
#pragma GCC unroll 20
    for (int k = 0; k < hermite_terms; ++k) {
        const v4d t = hermite * (k % 2 ? odd * factors[k] : factors[k]);
        a += t * m[k];
        b += t * m[k + 1];
        c += t * m[k + 2];
        d += t * m[k + 3];
        const v4d next = v * hermite - static_cast<double>(k) * previous;
        previous = hermite;
        hermite = next;
    }
    if (mirrored) b = -b, d = -d;
    const v4d weight = exp_lanes(-(v * v - offset) / 2);
    const v4d v2 = v * v;
    sums[0] += weight * a;
    sums[1] += weight * (v * a + b);
    sums[2] += weight * (v2 * a + 2 * v * b + c);
    sums[3] += weight * (v2 * v * a + 3 * v2 * b + 3 * v * c + d);
}

}  // namespace estimate
