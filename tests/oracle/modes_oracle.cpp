/*
 * Locates the sign changes of f' and, from their number, the sigma at which more than k modes
 * shrink to at most k. turning_points takes the slopes of the whole grid from one estimate_at
 * call, lists their signs in order of x, adds a point where a dip in |f'| proves to cross zero,
 * and bisects between neighbours of opposite sign. critical_spread wraps that count in a second
 * bisection, over sigma.
 */
#include "oracle/modes_oracle.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace oracle {

namespace {

long double slope_at(const EstimateCase& c, long double x) {
    const double point = static_cast<double>(x);
    return estimate_at(c, std::span<const double>(&point, 1))[0].first_derivative;
}

int sign(long double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Bisection on f' between a (sign sa) and b until they are adjacent doubles.
long double root(const EstimateCase& c, long double a, long double b, int sa) {
    for (int i = 0; i < 200 && static_cast<double>(a) != static_cast<double>(b); ++i) {
        const long double m = (a + b) / 2;
        const int sm = sign(slope_at(c, m));
        if (sm == 0) return m;
        (sm == sa ? a : b) = m;
    }
    return (a + b) / 2;
}

// The x in [a, b] where side * f' is least, by golden-section search.
long double least(const EstimateCase& c, long double a, long double b, int side) {
    // Since g^2 = 1 - g, one inner point serves again after the bracket shrinks, and a step costs
    // one new slope: [0, 1] has 0.382 and 0.618, then [0, 0.618] has 0.236 and 0.382.
    const long double g = (std::sqrt(5.0L) - 1) / 2;
    long double x1 = b - g * (b - a), x2 = a + g * (b - a);
    long double f1 = side * slope_at(c, x1), f2 = side * slope_at(c, x2);
    for (int i = 0; i < 80; ++i) {
        if (f1 < f2) {
            b = x2, x2 = x1, f2 = f1, x1 = b - g * (b - a), f1 = side * slope_at(c, x1);
        } else {
            a = x1, x1 = x2, f1 = f2, x2 = a + g * (b - a), f2 = side * slope_at(c, x2);
        }
    }
    return f1 < f2 ? x1 : x2;
}

}  // namespace

Turning turning_points(const EstimateCase& c, double from, double to, int grid) {
    // Beyond a bound estimate_at gives a derivative of 0, which has no sign to read, so the grid
    // stays within the support.
    const long double lo = c.lower ? std::max<long double>(from, *c.lower) : from;
    const long double hi = c.upper ? std::min<long double>(to, *c.upper) : to;
    std::vector<double> x(static_cast<std::size_t>(grid));
    for (int i = 0; i < grid; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<double>(lo + (hi - lo) * i / (grid - 1));
    const std::vector<EstimatePoint> at = estimate_at(c, x);
    // The signs in order, with the x of each, dips included.
    std::vector<std::pair<long double, int>> seen;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const long double d = at[i].first_derivative;
        seen.push_back({x[i], sign(d)});
        if (i == 0 || i + 1 == x.size()) continue;
        const long double prev = at[i - 1].first_derivative, next = at[i + 1].first_derivative;
        const int side = sign(d);
        // |f'| smallest at a grid point among its neighbours of the same sign.
        if (side != 0 && sign(prev) == side && sign(next) == side && side * d <= side * prev &&
            side * d <= side * next) {
            const long double m = least(c, x[i - 1], x[i + 1], side);
            const int sm = sign(slope_at(c, m));
            // The extra sign goes in by position, so + + becomes + - + and yields a mode and an
            // antimode that the grid alone would miss.
            if (sm == -side) {
                // A pair on one side or the other of the grid point.
                (m < x[i] ? seen.insert(seen.end() - 1, {m, sm})
                          : seen.insert(seen.end(), {m, sm}));
            }
        }
    }
    Turning t;
    int last = 0, first = 0;
    long double last_x = 0;
    for (const auto& [xi, s] : seen) {
        // Zeros are skipped: + 0 - makes one mode, sought between the two nonzero neighbours.
        if (s == 0) continue;
        if (last != 0 && s != last)
            (last > 0 ? t.modes : t.antimodes).push_back(root(c, last_x, xi, last));
        if (first == 0) first = s;
        last = s;
        last_x = xi;
    }
    if (c.lower && from <= *c.lower && first < 0) t.modes.insert(t.modes.begin(), *c.lower);
    if (c.upper && to >= *c.upper && last > 0) t.modes.push_back(*c.upper);
    return t;
}

double critical_spread(const std::vector<double>& values, int k, double lo, double hi,
                       double relative, int grid) {
    const auto [small, large] = std::ranges::minmax(values);
    const auto count = [&](double h) {
        return turning_points({values, h}, small, large, grid).modes.size();
    };
    // The geometric mean halves log(hi / lo), so lo must be positive: 1 and 4 give 2. This relies
    // on the count not rising with sigma, which holds for a Gaussian kernel.
    while (hi / lo > 1 + relative) {
        const double mid = std::sqrt(lo * hi);
        (count(mid) > static_cast<std::size_t>(k) ? lo : hi) = mid;
    }
    return hi;
}

}  // namespace oracle
