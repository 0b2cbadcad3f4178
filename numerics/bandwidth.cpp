#include "numerics/bandwidth.h"

#include <algorithm>
#include <cmath>

namespace bandwidth {

double rule_of_thumb(std::span<const double> sorted) {
    const auto n = static_cast<long double>(sorted.size());
    if (sorted.size() < 2) return 0;
    long double sum = 0;
    for (const double x : sorted)
        sum += x;
    const long double mean = sum / n;
    long double squares = 0;
    for (const double x : sorted)
        squares += (x - mean) * (x - mean);
    const long double s = std::sqrt(squares / (n - 1));
    // Quartiles between neighbouring values, at (n - 1) p.
    const auto quantile = [&](long double p) {
        const long double at = (n - 1) * p;
        const auto below = static_cast<std::size_t>(at);
        const long double above = below + 1 < sorted.size() ? sorted[below + 1] : sorted[below];
        return sorted[below] + (at - below) * (above - sorted[below]);
    };
    const long double iqr = quantile(0.75L) - quantile(0.25L);
    const long double spread = iqr > 0 ? std::min(s, iqr / 1.34L) : s;
    return static_cast<double>(0.9L * spread * std::pow(n, -0.2L));
}

}  // namespace bandwidth
