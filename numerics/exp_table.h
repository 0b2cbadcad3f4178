// The table behind simd::exp_near: exp(-j / kExpTableSteps) from x = 0 down
// to kExpTableLowest, each entry rounded once from extended precision.
#pragma once

#include <vector>

namespace numerics {

inline constexpr double kExpTableSteps = 4096;  // entries per unit of x
inline constexpr double kExpTableLowest = -24.0;

// Built at the first call.
const std::vector<double>& exp_table();

}  // namespace numerics
