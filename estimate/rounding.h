// Values that are whole multiples of a common step (whole years, tenths of a
// millimetre, half degrees): a spread well below the step draws a comb of
// spikes, one at each multiple, rather than the distribution.
#pragma once

#include <span>
#include <string>

namespace estimate {

// The largest step q = d 10^k (d = 5, 2.5, 2 or 1) that every one of the sorted
// values is a whole multiple of, as far as their decimal text tells (each
// value within a few units in its last place of a multiple), and at least
// 2e-6 of `range`: a smaller step shows at no spread a user can set. 0 where
// there is none, or where the values are too large for their multiples of a
// step to be told apart (beyond 1e12 steps).
double common_step(std::span<const double> sorted, double range);

// "values rounded to 0.1: a spread below 0.05 shows the rounding, not the
// distribution", where a step is known and the spread lies below its half;
// else empty.
std::string rounding_note(double step, double spread);

}  // namespace estimate
