// The store of samples, and the sorted samples continued to every integer
// index by reflection.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>

#include "numerics/action_error.h"
#include "numerics/montecarlo.h"
#include "numerics/montecarlo_state.h"

namespace montecarlo {

using std::int64_t;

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
