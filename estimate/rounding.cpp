#include "estimate/rounding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "data/number_text.h"
#include "numerics/sorted_runs.h"

namespace estimate {

namespace {

// Whether x is a whole multiple of q to within the rounding of a decimal
// read into a double and of the division.
bool multiple_of(double x, double q) {
    const double r = x / q;
    if (!(std::fabs(r) <= 1e12)) return false;
    const double tolerance = 1e-12 + 8 * std::numeric_limits<double>::epsilon() * std::fabs(r);
    return std::fabs(r - std::nearbyint(r)) <= tolerance;
}

bool all_multiples(std::span<const double> sorted, double q) {
    const auto n = static_cast<std::int64_t>(sorted.size());
    const auto value = [&](std::int64_t k) { return sorted[k]; };
    for (std::int64_t i = 0; i < n; i = numerics::run_end(i, n, value))
        if (!multiple_of(sorted[i], q)) return false;
    return true;
}

}  // namespace

double common_step(std::span<const double> sorted, double range) {
    if (sorted.empty() || !(range > 0) || !std::isfinite(range)) return 0;
    const int top = static_cast<int>(std::floor(std::log10(range)));
    const double smallest_step = 2e-6 * range;
    for (int k = top;; --k) {
        for (const char* d : {"5", "2.5", "2", "1"}) {
            // The double nearest to the decimal step, as a value written so
            // reads; none beyond the largest double.
            const std::string text = std::string(d) + "e" + std::to_string(k);
            double q = 0;
            const auto read = std::from_chars(text.data(), text.data() + text.size(), q);
            if (read.ec == std::errc::result_out_of_range && k > 0) continue;
            if (q < smallest_step) return 0;
            if (q <= range && all_multiples(sorted, q)) return q;
        }
    }
}

std::string rounding_note(double step, double spread) {
    if (!(step > 0) || !(spread < step / 2)) return {};
    using number_text::shortest;
    return "values rounded to " + shortest(step) + ": a spread below " + shortest(step / 2) +
           " shows the rounding, not the distribution";
}

}  // namespace estimate
