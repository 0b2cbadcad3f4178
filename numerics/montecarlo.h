// Monte Carlo sampling: rejection sampling from a test function on the unit
// square, drawn point by point, then the sorted samples and their ticks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "canvas/picture.h"
#include "numerics/real.h"

namespace montecarlo {

struct TSample {
    double x = 0.0;         // position, the first draw of the accepted trial, in [0, 1)
    std::int32_t draw = 0;  // 1 for the first acceptance of a run, N for the last
};

// Captures the picture and its current size; the derived plots reuse it.
void mc_set_target(canvas::Picture& image);

// Samples count points from test function item (0 "Two peaks", 1 "More
// peaks") and draws them. A count below 1 or another item is a no-op: the
// window never passes one, and the store keeps the last run.
void run_monte_carlo(int count, int item, double sigma);

long double two_peaks(double x);
long double more_peaks(double x);

// The sampler; count >= 1.
void draw_samples(numerics::TRealFunc f, int count);
// Sorts slots lo..hi of the store by position, in place.
void sort_samples(int lo, int hi);
void exchange_samples(TSample& a, TSample& b);
// Gray ticks of slots 1..N along the bottom edge.
void draw_sample_ticks();
// The next draw of the 32-bit linear congruential generator, in [0, 1).
double uniform_random();

// The sample store: slot 0 unused and zero, slots 1..N the last run, sorted.
std::span<const TSample> sample_store();
// Back to the state at program start (tests).
void reset();
// Puts a given store in place of the last run's, slot 0 included (tests).
void replace_store(std::vector<TSample> slots);

}  // namespace montecarlo
