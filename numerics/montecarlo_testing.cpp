// The module's hooks for tests (numerics/testing.h).
#include <utility>
#include <vector>

#include "numerics/montecarlo_state.h"
#include "numerics/testing.h"

namespace montecarlo {

// Lets tests count the kernel sum computations, plant sums or samples of their own, and clear the
// state the module shares.
int kernel_sums_computed() { return sums_computed; }

void replace_sums(std::vector<double> w, std::vector<double> uw, std::vector<double> uuw,
                  double sigma) {
    // Recorded for the present width and store, so plot_derived takes them at this sigma without
    // computing.
    keep_sums(std::move(w), std::move(uw), std::move(uuw), sigma, mc_target.width());
}

void reset() {
    tick_columns.clear();
    ticks_store = 0;
    mc_target = {};
    mc_samples = std::vector<TSample>();  // its memory too, as at start
    mc_count = 0;
    mc_rejected = 0;
    random_state = 0;
    sum_w.clear();
    sum_uw.clear();
    sum_uuw.clear();
    sums_sigma_ = 0.0;
    sums_columns = sums_width = 0;
    sums_store = 0;
    sums_computed = 0;
}

void replace_store(std::vector<TSample> slots) {
    // A new number makes cached ticks and sums stale.
    store_generation = ++generations;
    mc_samples = std::move(slots);
    // Slot 0 is no sample: four slots count as 3.
    mc_count = mc_samples.empty() ? 0 : static_cast<int>(mc_samples.size()) - 1;
}

}  // namespace montecarlo
