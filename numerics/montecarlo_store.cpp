// The store of samples: own samples put in place of a run's, and the sorted
// samples continued to every integer index by reflection.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "numerics/action_error.h"
#include "numerics/memory.h"
#include "numerics/montecarlo.h"
#include "numerics/montecarlo_state.h"
#include "numerics/parallel.h"
#include "numerics/real.h"

namespace montecarlo {

using std::int64_t;

OwnSamplesStore own_samples_store(std::vector<double> sorted, double from, double to) {
    if (sorted.empty() || sorted.size() >= INT_MAX || !(from < to)) return {};
    numerics::require_memory(sorted.size() + 1, sizeof(TSample));
    OwnSamplesStore made;
    std::vector<TSample>& store = made.samples;
    store.reserve(sorted.size() + 1);
    numerics::advise_huge_pages(store.data(), store.capacity() * sizeof(TSample));
    store.resize(1);
    // A block at a time, the values of each given back once it is stored.
    constexpr std::size_t block = std::size_t{1} << 20;
    const long double a = from, span = to - a;
    for (std::size_t first = 0; first < sorted.size(); first += block) {
        const std::size_t last = std::min(first + block, sorted.size());
        numerics::populate_pages(store.data() + first + 1, (last - first) * sizeof(TSample));
        store.resize(last + 1);
        numerics::for_each_share(
            static_cast<std::int64_t>(last - first), 1, [&](std::int64_t begin, std::int64_t end) {
                for (std::size_t i = first + begin; i < first + end; ++i)
                    store[i + 1] = {static_cast<double>((sorted[i] - a) / span),
                                    static_cast<std::int32_t>(i + 1)};
            });
        numerics::release_pages(sorted.data() + first, (last - first) * sizeof(double));
    }
    if (sorted.size() > exact_sums_limit) made.bins = binned_positions(std::span(store).subspan(1));
    return made;
}

std::unique_ptr<numerics::BinnedPositions> binned_positions(std::span<const TSample> slots) {
    auto bins = std::make_unique<numerics::BinnedPositions>();
    const TSample* const first = slots.data();
    bins->add_sorted(static_cast<std::int64_t>(slots.size()),
                     [first](std::int64_t i) { return first[i].x; });
    bins->finish();
    return bins;
}

void store_own_samples(OwnSamplesStore store, SamplesOrigin origin, double sigma) {
    canvas::Picture* image = target();
    if (store.samples.size() < 2 || !numerics::drawable_length(sigma) || !image) return;
    const auto count = static_cast<int>(store.samples.size() - 1);
    // The new store is summed in place of the last one, which comes back if
    // the sums fail; the sums that stay then still belong to it.
    std::vector<TSample> last_store = std::exchange(mc_samples, std::move(store.samples));
    std::optional<SamplesOrigin> last_origin = std::exchange(mc_origin, std::move(origin));
    const int last_count = std::exchange(mc_count, count);
    const std::int64_t last_rejected = std::exchange(mc_rejected, 0);
    const std::uint64_t last_generation = std::exchange(store_generation, ++generations);
    std::unique_ptr<numerics::BinnedPositions> last_bins =
        std::exchange(binned, std::move(store.bins));
    const std::uint64_t last_binned = std::exchange(binned_store, store_generation);
    try {
        kernel_sums(mc_target.width(), sigma);
    } catch (...) {
        mc_samples = std::move(last_store);
        mc_origin = std::move(last_origin);
        mc_count = last_count;
        mc_rejected = last_rejected;
        store_generation = last_generation;
        binned = std::move(last_bins);
        binned_store = last_binned;
        throw;
    }
    image->fill_rect(0, 0, image->width(), image->height());
    draw_sample_ticks();
    image->update();
}

const SamplesOrigin* samples_origin() { return mc_origin ? &*mc_origin : nullptr; }

void set_spread_rule(std::optional<SpreadRule> rule) {
    if (mc_origin) mc_origin->spread_rule = std::move(rule);
}

std::span<const TSample> sample_store() { return mc_samples; }

std::int64_t rejected_trials() { return mc_rejected; }

// P(k) over 64-bit indices, so that no offset arithmetic can overflow.
double position_at(int64_t k) {
    if (mc_count < 1) throw numerics::ActionError::range_check();
    const int64_t n2 = int64_t{2} * mc_count;
    // Whole periods of 2N indices (2 in position) that bring k into 1..2N.
    int64_t periods = 0;
    if (k <= 0) periods = -((n2 - k) / n2);
    if (k > n2) periods = (k - 1) / n2;
    const int64_t j = k - periods * n2;
    const double shift = 2.0 * static_cast<double>(periods);
    if (j <= mc_count) return mc_samples[j].x + static_cast<long double>(shift);
    return (2.0L - mc_samples[n2 + 1 - j].x) + shift;  // reflection at 1
}

namespace {

// How many times 1 must be added to a negative x until it is no longer
// negative (counted negative), or subtracted from x above 1 until it is no
// longer above 1; times N. Below 2^53 each step is exact, so the count is a
// ceiling; beyond that, and for infinities, it saturates.
int64_t offset_of(double x) {
    long double count = 0;
    if (x < 0) count = -std::ceil(-static_cast<long double>(x));
    if (x > 1.0) count = std::ceil(x - 1.0L);
    count = std::clamp(count, static_cast<long double>(INT_MIN), static_cast<long double>(INT_MAX));
    return static_cast<int64_t>(count) * mc_count;
}

int saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

double sample_position(int k) { return position_at(k); }

int index_offset(double x) { return saturate(offset_of(x)); }

int find_sample_index(double x) {
    const int64_t off = offset_of(x);
    int64_t lo = off + 1, hi = off + mc_count;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;  // truncates toward zero, also below 0
        const double p = position_at(mid);
        if (p == x) return saturate(mid);
        if (p > x)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return saturate(hi);
}

}  // namespace montecarlo
