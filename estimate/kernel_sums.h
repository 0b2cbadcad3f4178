// The kernel sums of own samples at any points: for a point x and a spread
// s, over every value y (and, reflected at declared bounds, its mirror
// images), u = (y - x) / s, w = exp(-u^2 / 2) and S_k = sum u^k w, k = 0..3.
//
// Exact against the sum over all values with no cut-off: a point's sums
// take every value within a reach of it whose neglected rest weighs below
// 1e-20 of its nearest value, even times |u|^3 over 10^8 values; a window
// holding many values is taken from the moments of their bins (estimate/bins.h,
// each value's term within 3e-19 of the peak weight) and one holding few
// value by value, a run of equal values at once. A point far from every
// value factors its nearest value's weight out of the sums, which then do
// not underflow where their ratios (the running mean and spread) are read.
#pragma once

#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "estimate/sample_set.h"

namespace estimate {

// Bounds at which the samples are mirrored: at one, each value counts
// again as its image there; at both, as the images of a reflection repeated
// at each end (period twice the support). Neither: the values alone.
struct Reflection {
    std::optional<double> lower, upper;
};

// The sums at a point: S_k = exp(-offset / 2) s[k], where offset is the u^2
// of the value nearest to the point.
struct PointSums {
    long double s[4] = {0, 0, 0, 0};
    double offset = 0;
};

// How a window's sums are taken: as the cost of each decides, or all value
// by value, or from bins wherever bins can serve (the tests' ways to hold
// each path to the definition).
enum class SumsPath { chosen, direct, binned };

// The narrowest spread the sums take, the smallest normal double: their bins,
// powers of two a quarter to half a spread wide, then have widths whose
// inverses the doubles hold.
inline constexpr double narrowest_spread = std::numeric_limits<double>::min();

// The sums at each point for a spread of at least narrowest_spread (else
// numerics::ActionError), the cores sharing the points. std::bad_alloc
// beyond the memory budget.
std::vector<PointSums> kernel_sums(const SampleSet& set, double spread,
                                   const Reflection& reflection, std::span<const double> points,
                                   SumsPath path = SumsPath::chosen);

}  // namespace estimate
