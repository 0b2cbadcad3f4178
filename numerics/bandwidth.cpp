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

// Placeholder until the rules are built: every rule is the rule of thumb.
std::string_view key(Rule rule) {
    static constexpr std::string_view keys[] = {"scott", "silverman", "sj", "isj", "lscv"};
    return keys[static_cast<int>(rule)];
}

std::optional<Rule> rule_of_key(std::string_view text) {
    for (const Rule rule : rules)
        if (key(rule) == text) return rule;
    return std::nullopt;
}

std::string_view name(Rule rule) {
    static constexpr std::string_view names[] = {"Scott", "Silverman", "Sheather–Jones",
                                                 "improved Sheather–Jones", "cross-validation"};
    return names[static_cast<int>(rule)];
}

Estimate estimate(Rule, std::span<const double> sorted, double support_width) {
    const double h = rule_of_thumb(sorted);
    return {h > 0 ? h : support_width / 10, ""};
}

}  // namespace bandwidth
