// The lane kernel of the windowed Gaussian sums, one build per instruction
// set; gauss_sums.cpp chooses at run time.
#pragma once

#include <vector>

#include "numerics/gauss_sums.h"

namespace numerics {

// Columns g0 .. g0 + kGaussLanes - 1 (fewer at the end), one per lane.
inline constexpr int kGaussLanes = 4;

// exp(-j / 1024) for j = 0 .. 24576, each rounded once from extended precision.
const std::vector<double>& exp_table();

// positions[k - base] is the position of index k; ordered says that they
// never decrease.
namespace avx2 {
void sum_lanes(const double* positions, bool ordered, int base, const ColumnWindows& columns,
               double sigma, const ColumnSums& out, int g0);
}
namespace baseline {
void sum_lanes(const double* positions, bool ordered, int base, const ColumnWindows& columns,
               double sigma, const ColumnSums& out, int g0);
}

}  // namespace numerics
