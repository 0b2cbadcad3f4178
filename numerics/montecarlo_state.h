// The state the parts of the Monte Carlo module share, and the helpers they
// have in common. Only the module's own files include it: its interface is
// numerics/montecarlo.h, its hooks for tests numerics/testing.h.
//
//   montecarlo_sampler.cpp  a run: test functions, generator, sort, ticks
//   montecarlo_store.cpp    the store and the extended sample positions
//   montecarlo_sums.cpp     the kernel sums: windows, term by term
//   montecarlo_derived.cpp  the derived values and their drawing
//   montecarlo_testing.cpp  the hooks for tests
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "canvas/picture.h"
#include "canvas/plot.h"
#include "numerics/montecarlo.h"

namespace montecarlo {

// The picture to draw on (mc_set_target).
inline canvas::Target mc_target;

// The store (sample_store): slot 0 unused and zero, slots 1..mc_count the samples.
inline std::vector<TSample> mc_samples;
inline int mc_count = 0;
// Trials of the last run that fell above the test function.
inline std::int64_t mc_rejected = 0;
// Tells one sample set from the next: every new store gets a new number,
// counted by generations.
inline std::uint64_t store_generation = 0;
inline std::uint64_t generations = 0;

// The generator's state (uniform_random).
inline std::uint32_t random_state = 0;

// The columns of the sample ticks, each once, in the order of the store, for
// one store and width: a tick drawn again paints nothing new.
inline std::vector<int> tick_columns;
inline std::uint64_t ticks_store = 0;
inline int ticks_width = 0;

// Kernel sums per pixel column, the spread they belong to, and what else
// they were computed from: the columns, the width and the sample set.
inline std::vector<double> sum_w;
inline std::vector<double> sum_uw;
inline std::vector<double> sum_uuw;
inline double sums_sigma_ = 0.0;
inline int sums_columns = 0;
inline int sums_width = 0;
inline std::uint64_t sums_store = 0;
inline int sums_computed = 0;

// The picture to draw on, if it still exists and has pixels.
inline canvas::Picture* target() { return mc_target.get(); }

// Rows of values on a scale where 0 is the bottom row and 1 the top one.
inline canvas::Axis value_rows() { return canvas::Axis::down_from(1, 1, mc_target.height() - 1); }
// Columns of positions in [0, 1]: 0 on the first column, 1 on the last.
inline canvas::Axis position_columns() { return canvas::Axis::across(0, 1, mc_target.width() - 1); }

// The extended position P(k) over 64-bit indices (montecarlo_store.cpp).
double position_at(std::int64_t k);

// Whether the sums hold what a computation for this spread would give now
// (montecarlo_sums.cpp).
bool sums_fit(double sigma);
// Makes w, uw and uuw the sums, recorded as those for spread sigma and the
// columns, at the picture's width and over the samples in the store.
void keep_sums(std::vector<double> w, std::vector<double> uw, std::vector<double> uuw, double sigma,
               int columns);

}  // namespace montecarlo
