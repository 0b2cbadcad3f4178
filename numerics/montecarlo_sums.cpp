// The kernel sums of the samples for every pixel column: term by term over
// each column's window of extended positions, or, for large stores, from the
// moments of the positions in bins.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "numerics/action_error.h"
#include "numerics/binned_sums.h"
#include "numerics/gauss_sums.h"
#include "numerics/memory.h"
#include "numerics/montecarlo.h"
#include "numerics/montecarlo_state.h"
#include "numerics/parallel.h"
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

// Adds to column g's sums what its window holds beyond the bins wholly
// inside it: the two bins that cross the window's ends, finest bin by
// finest bin, the positions of the finest one that crosses an end as far as
// they lie in [h - f, h + f); and the last position below h - f, which the
// window holds too. Taken whole, the crossing bins would bring in or leave
// out samples weighing about 1e-9 each, which where little else weighs moves
// the mean and spread far more than the moments' own error. Weighing so
// little, each takes its exponential in double precision: its last bit lies
// far below the last one its column's sums keep.
void add_window_edges(double h, double sigma, double f, std::int64_t first, const KernelSums& out,
                      std::size_t g) {
    using numerics::BinnedPositions;
    const double from = h - static_cast<long double>(f), to = h + static_cast<long double>(f);
    const int level = BinnedPositions::level(sigma);
    const double width = BinnedPositions::width(level), finest = BinnedPositions::width(0);
    const std::int64_t n = std::int64_t{1} << BinnedPositions::finest_bits;
    const std::int64_t per_bin = std::int64_t{1} << level;
    double s0 = 0, s1 = 0, s2 = 0;
    const auto add = [&](double p) {
        const double u = (p - static_cast<long double>(h)) / sigma;
        const double q = static_cast<long double>(u) * u;
        const double w = std::exp(-q / 2);
        s0 = s0 + static_cast<long double>(w);
        s1 = s1 + static_cast<long double>(u) * w;
        s2 = s2 + static_cast<long double>(q) * w;
    };
    const auto slots = std::span(mc_samples).subspan(1, static_cast<std::size_t>(mc_count));
    for (const std::int64_t j : {BinnedPositions::first_inner_bin(h, f, width) - 1,
                                 BinnedPositions::last_inner_bin(h, f, width) + 1})
        for (std::int64_t k = j * per_bin; k < (j + 1) * per_bin; ++k) {
            const double lo = static_cast<double>(k) * finest,
                         hi = static_cast<double>(k + 1) * finest;
            if (hi <= from || lo >= to) continue;
            if (lo >= from && hi <= to) {
                binned->add_finest_bin(k, h, sigma, s0, s1, s2);
                continue;
            }
            // Finest bin k of the line: period 2n, the second half mirrored.
            const std::int64_t place = ((k % (2 * n)) + 2 * n) % (2 * n);
            const bool mirrored = place >= n;
            const std::int64_t b = mirrored ? 2 * n - 1 - place : place;
            const long double shift = 2.0L * static_cast<long double>((k - place) / (2 * n));
            // The store is sorted, so the samples of a bin are a run of its slots.
            const auto bin_of = [](const TSample& s) { return BinnedPositions::finest_bin(s.x); };
            const auto begin = std::partition_point(
                slots.begin(), slots.end(), [&](const TSample& s) { return bin_of(s) < b; });
            const auto end = std::partition_point(begin, slots.end(),
                                                  [&](const TSample& s) { return bin_of(s) <= b; });
            for (auto s = begin; s != end; ++s) {
                const double p = mirrored ? static_cast<double>((2.0L - s->x) + shift)
                                          : static_cast<double>(s->x + shift);
                if (p >= from && p < to) add(p);
            }
        }
    if (const double below = position_at(first); below < from) add(below);
    out.w[g] = out.w[g] + static_cast<long double>(s0);
    out.uw[g] = out.uw[g] + static_cast<long double>(s1);
    out.uuw[g] = out.uuw[g] + static_cast<long double>(s2);
}

// The same sums from the moments of the positions in bins, which are made
// once for each store; but term by term for each run of columns whose
// windows hold few samples, since there whether a sum is exactly 0 decides
// an error.
void binned_sums(std::span<const double> h, double sigma, double f, const KernelSums& out) {
    if (!binned || binned_store != store_generation) {
        binned.reset();
        binned =
            binned_positions(std::span(mc_samples).subspan(1, static_cast<std::size_t>(mc_count)));
        binned_store = store_generation;
    }
    binned->kernel_sums(h, sigma, f, out.w, out.uw, out.uuw);
    constexpr std::int64_t few_samples = 4096;
    numerics::Windows windows = windows_of(h, f);
    const auto sparse = [&](std::size_t g) {
        return windows.last[g] - windows.first[g] < few_samples;
    };
    numerics::for_each_share(
        static_cast<std::int64_t>(h.size()), 1, [&](std::int64_t begin, std::int64_t end) {
            for (auto g = static_cast<std::size_t>(begin); g < static_cast<std::size_t>(end); ++g)
                if (!sparse(g)) add_window_edges(h[g], sigma, f, windows.first[g], out, g);
        });
    for (std::size_t g = 0, end = 0; g < h.size(); g = end) {
        end = g + 1;
        if (!sparse(g)) continue;
        while (end < h.size() && sparse(end))
            ++end;
        const auto run = [&](auto& s) { return std::span(s).subspan(g, end - g); };
        term_by_term_sums(run(h), sigma, run(windows.first), run(windows.last),
                          {run(out.w), run(out.uw), run(out.uuw)});
    }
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
        if (mc_count > exact_sums_limit && numerics::BinnedPositions::serves(sigma)) {
            binned_sums(h, sigma, f, sums);
        } else {
            numerics::Windows windows = windows_of(h, f);
            term_by_term_sums(h, sigma, windows.first, windows.last, sums);
        }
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
