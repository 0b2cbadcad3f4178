#include "estimate/bins.h"

#include <algorithm>
#include <cmath>

#include "estimate/runs.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"

namespace estimate {

std::int64_t BinRow::bin_of(double x) const {
    // Exact: a power of two scales, and x - origin is exact where x is near
    // the origin; far from it a rounding only moves x within its bin's reach.
    const double scaled = std::floor((x - origin) / width());
    const auto last = static_cast<double>(bins.size()) - 1;
    return static_cast<std::int64_t>(std::clamp(scaled, 0.0, last));
}

std::int64_t BinRow::first_centre_at_or_above(double lo) const {
    const double b = std::ceil((lo - origin) / width() - 0.5);
    return static_cast<std::int64_t>(std::clamp(b, 0.0, static_cast<double>(bins.size())));
}

std::int64_t BinRow::last_centre_at_or_below(double hi) const {
    const double b = std::floor((hi - origin) / width() - 0.5);
    return static_cast<std::int64_t>(std::clamp(b, -1.0, static_cast<double>(bins.size()) - 1));
}

int bin_exponent_for(double spread) {
    int exponent = 0;
    std::frexp(spread / bins_per_spread, &exponent);  // spread / 8 = m 2^exponent, m in [1/2, 1)
    return exponent - 1;
}

BinRow bin_values(std::span<const double> values, std::int64_t first, std::int64_t last,
                  double origin, int exponent) {
    BinRow row{origin, exponent, {}};
    if (first >= last) return row;
    const double width = row.width();
    const auto count =
        static_cast<std::int64_t>(std::floor((values[last - 1] - origin) / width)) + 1;
    numerics::require_memory(static_cast<std::uint64_t>(count), sizeof(Moments));
    row.bins.assign(static_cast<std::size_t>(count), Moments{});
    // A share begins at the first value of a bin, so that each bin is summed
    // by one core, in the values' order.
    const auto bin_start = [&](std::int64_t i) {
        if (i <= first) return first;
        if (i >= last) return last;
        const std::int64_t b = row.bin_of(values[i - 1]);
        std::int64_t hi = last;  // bisection: a bin may hold a point mass
        while (i < hi) {
            const std::int64_t mid = i + (hi - i) / 2;
            if (row.bin_of(values[mid]) == b)
                i = mid + 1;
            else
                hi = mid;
        }
        return i;
    };
    numerics::for_each_share(last - first, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = bin_start(first + begin), stop = bin_start(first + end); i < stop;) {
            const std::int64_t next = run_end(values, i, stop);
            const double x = values[i];
            const std::int64_t b = row.bin_of(x);
            const double eps = (x - row.centre(b)) / width;  // exact: a power of two divides
            const auto repeats = static_cast<double>(next - i);
            Moments& m = row.bins[static_cast<std::size_t>(b)];
            double power = repeats;
            for (double& moment : m) {
                moment += power;
                power *= eps;
            }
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
    BinRow row{finer.origin, finer.exponent + 1, {}};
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

Moments scaled_moments(const Moments& m, double width_over_spread) {
    Moments scaled;
    double power = 1;
    for (int k = 0; k < moment_count; ++k) {
        scaled[k] = m[k] * power;
        power *= width_over_spread;
    }
    return scaled;
}

void add_bin(const Moments& m, double v, double offset, bool mirrored, long double (&sums)[4]) {
    // t_k = He_k(v) (-1)^k / k!, and the series of the moments of eps^0 .. eps^3
    // times it. A mirror image's eps is the bin's -eps: its moment k changes
    // sign with k, which takes the (-1)^k out of t_k and negates b and d.
    double a = 0, b = 0, c = 0, d = 0;
    double previous = 0, hermite = 1, inverse_factorial = 1;
    for (int k = 0; k < hermite_terms; ++k) {
        const double t = (k % 2 && !mirrored ? -hermite : hermite) * inverse_factorial;
        a += t * m[k];
        b += t * m[k + 1];
        c += t * m[k + 2];
        d += t * m[k + 3];
        const double next = v * hermite - k * previous;
        previous = hermite;
        hermite = next;
        inverse_factorial /= k + 1;
    }
    if (mirrored) b = -b, d = -d;
    const long double weight = std::exp(-(v * v - offset) / 2);
    const long double lv = v;
    sums[0] += weight * a;
    sums[1] += weight * (lv * a + b);
    sums[2] += weight * (lv * lv * a + 2 * lv * b + c);
    sums[3] += weight * (lv * lv * lv * a + 3 * lv * lv * b + 3 * lv * c + d);
}

}  // namespace estimate
