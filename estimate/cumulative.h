// The estimate as the sum of the samples' own kernels: each kernel, and
// their cumulative distribution, F(x) = integral of the density
// from the lower end of the support to x, for own samples at a spread s:
//   no boundary  F = sum Phi((x - X_i) / s) / n;
//   reflect      F = sum over every value and each of its mirror images Y
//                (estimate.h) of [Phi((x - Y) / s) - Phi((A - Y) / s)] / n,
//                A the lower bound (Phi(...) = 0 without one), which is 0 at
//                A and 1 at B, the integral of the reflected density.
// A renormalized density and the linear boundary kernel are no such sum:
// their kernels and cumulative distribution are refused with
// numerics::ActionError.
//
// Accuracy, against the sums over all values and images with no cut-off:
// within 1e-12 at every point. A value more than 10 spreads below x counts
// 1 and one more than 10 above counts 0, each within Phi(-10) < 1e-23 of
// its term; a run of equal values is one term times its count; the terms
// are added in extended precision, in blocks (tests/unit/cumulative_test.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/sample_set.h"

namespace estimate {

// Refuses, with numerics::ActionError, a boundary whose cumulative
// distribution is not offered.
void require_cumulative(const Boundary& boundary);

// The most terms, values in reach of a point summed over the points, F is
// worked out from at once: a few seconds on two cores.
inline constexpr double kMostCumulativeTerms = 2e8;

// F at each of the points (inside the support; 0 below it, 1 above), for a
// spread of at least narrowest_spread. Refused, with numerics::ActionError
// naming the count, where it would take more than kMostCumulativeTerms.
std::vector<double> cumulative(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points);

// The most samples whose kernels are drawn one by one: beyond, they are a
// fog, not a lesson.
inline constexpr std::int64_t kMostKernels = 300;

// Each sample's own kernel at the points, phi((x - X_i) / s) / (n s) with its
// mirror images under reflect (0 beyond the support), in the samples' order:
// they add up to the density. Refused, with numerics::ActionError, for more
// than kMostKernels samples or a boundary whose density is no such sum.
std::vector<std::vector<double>> kernels(const SampleSet& set, double spread,
                                         const Boundary& boundary, std::span<const double> points);

// The x where F reaches p (0 < p < 1), to the resolution of the doubles,
// found by bisection over [lo, hi], the range F goes from below p to p or
// above; none where F does not reach p there.
std::optional<double> quantile(const SampleSet& set, double spread, const Boundary& boundary,
                               double p, double lo, double hi);

}  // namespace estimate
