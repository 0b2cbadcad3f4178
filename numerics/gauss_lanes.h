// The lane kernel of the windowed Gaussian sums, one build per instruction
// set (gauss_lanes.inc); gauss_sums.cpp chooses at run time.
#pragma once

#include "numerics/gauss_sums.h"

namespace numerics {

inline constexpr int kGaussLanes = 4;

// Columns g0 .. g0 + kGaussLanes - 1 (fewer at the end), one per lane;
// ordered says that the centres never decrease.
namespace avx2 {
void sum_lanes(const GaussWindows& in, GaussLiteral literal, bool ordered, const GaussSums& out,
               int g0);
void exp_each(std::span<double> values);
}  // namespace avx2
namespace baseline {
void sum_lanes(const GaussWindows& in, GaussLiteral literal, bool ordered, const GaussSums& out,
               int g0);
void exp_each(std::span<double> values);
}  // namespace baseline

}  // namespace numerics
