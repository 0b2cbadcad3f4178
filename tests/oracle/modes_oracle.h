// Modes of the kernel estimate from their definition: f' by direct sums in
// extended precision (oracle::estimate_at), its sign read on a very fine
// grid, each change refined by bisection on f' itself; where |f'| dips
// between grid points without changing sign, its smallest magnitude there is
// found by golden-section search on f' and its sign read there. Nothing here
// calls the production estimate, its sums or its search.
#pragma once

#include <vector>

#include "oracle/estimate_oracle.h"

namespace oracle {

struct Turning {
    std::vector<long double> modes, antimodes;  // ascending
};

// Over [from, to] within the case's support, on `grid` points: a mode where
// f' goes from + to -, an antimode where it goes from - to +; a declared
// bound inside [from, to] is a mode where f' is first negative beside it
// (lower) or last positive (upper).
Turning turning_points(const EstimateCase& c, double from, double to, int grid);

// The critical spread for k modes of a case without bounds: bisection in
// log spread on the count of modes over [smallest, largest] between lo (more
// than k modes) and hi (at most k), to `relative`.
double critical_spread(const std::vector<double>& values, int k, double lo, double hi,
                       double relative, int grid);

}  // namespace oracle
