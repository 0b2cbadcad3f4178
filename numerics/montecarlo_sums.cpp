// The kernel sums of the samples for every pixel column, term by term over
// each column's window of extended positions.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "numerics/action_error.h"
#include "numerics/gauss_sums.h"
#include "numerics/memory.h"
#include "numerics/montecarlo.h"
#include "numerics/montecarlo_state.h"
#include "numerics/real.h"

namespace montecarlo {

namespace {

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

}  // namespace

// The sums hold what a computation for this spread would give now.
bool sums_fit(double sigma) {
    return sums_sigma_ == sigma && sums_columns == mc_target.width() &&
           sums_width == mc_target.width() && sums_store == store_generation;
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
        numerics::Windows windows = windows_of(h, f);
        term_by_term_sums(h, sigma, windows.first, windows.last, sums);
    }
    keep_sums(std::move(w), std::move(uw), std::move(uuw), sigma, columns);
}

void keep_sums(std::vector<double> w, std::vector<double> uw, std::vector<double> uuw, double sigma,
               int columns) {
    sum_w = std::move(w);
    sum_uw = std::move(uw);
    sum_uuw = std::move(uuw);
    sums_sigma_ = sigma;
    sums_columns = columns;
    sums_width = mc_target.width();
    sums_store = store_generation;
}

double sums_sigma() { return sums_sigma_; }

}  // namespace montecarlo
