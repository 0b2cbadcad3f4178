// The estimate as the sum of the samples' own kernels: each kernel, and
// their cumulative distribution F(x), for own samples at a spread s:
//   no boundary  F = sum Phi((x - X_i) / s) / n;
//   reflect      F = sum over every value and each of its mirror images Y
//                (estimate.h) of [Phi((x - Y) / s) - Phi((A - Y) / s)] / n,
//                A the lower bound (Phi(...) = 0 without one), which is 0 at
//                A and 1 at B, the integral of the reflected density;
//   renormalize, linear
//                the integral of the density as drawn (estimate.h: the
//                linear one clipped at 0) from the lower end of the support
//                to x, divided by its integral over the whole support: these
//                densities do not integrate to exactly 1, and F runs from 0
//                to 1 all the same.
//
// Accuracy, against the sums over all values and images with no cut-off
// (tests/unit/cumulative_test.cpp): within 1e-12 at every point. Without a
// boundary and reflected, a value more than 10 spreads below x counts 1 and
// one more than 10 above counts 0, each within Phi(-10) < 1e-23 of its term;
// the values in reach go one by one (a run of equal values as one term)
// where they are few, and where they are many from the moments of the bins
// that hold them (estimate/bins.h): a bin of values x = c + e adds, with
// v = (x - c) / s and t = e / s, Phi(v - t) = Phi(v) - phi(v) sum_k t^k
// He_(k-1)(v) / k!, each value within 1e-25 of its term with bins at most
// s / 2 wide. F at a point thus costs a few tens of bins whatever the count
// of values. Renormalized and linear, F is Gauss-Legendre quadrature of the
// density (estimate.h, exact sums) on panels a quarter of a spread wide
// within 10 spreads of a declared bound, the stretches where the linear
// density is clipped found by bisection and left out; beyond, where the
// bound leaves the plain kernel sum unchanged within Phi(-10), the plain
// sum's own distribution as above.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/sample_set.h"

namespace estimate {

// F at each of the points (inside the support; 0 below it, 1 above), for a
// spread of at least narrowest_spread, the cores sharing the points. `path`
// holds the values in reach to one way, bins where there are bins or value by
// value, without a boundary and reflected (the tests' way to check each).
std::vector<double> cumulative(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points, SumsPath path = SumsPath::chosen);

// The most samples whose kernels are drawn one by one: beyond, they are a
// fog, not a lesson.
inline constexpr std::int64_t kMostKernels = 300;

// Each sample's own term of the density as drawn at the points (0 beyond
// the support), in the samples' order, so that they add up to it:
//   no boundary, reflect  phi((x - X_i) / s) / (n s), with its mirror
//                         images under reflect;
//   renormalize           phi((x - X_i) / s) / (n s m(x));
//   linear                (a_2 w_i + a_1 u_i w_i) / (K (a_0 a_2 - a_1^2)),
//                         u, w, a_k and K as in estimate.h; where the
//                         density is clipped to 0 they show their sum before
//                         the clip, the negative density the clip hides.
// Refused, with numerics::ActionError, for more than kMostKernels samples.
std::vector<std::vector<double>> kernels(const SampleSet& set, double spread,
                                         const Boundary& boundary, std::span<const double> points);

// The x where F reaches p (0 < p < 1), to the resolution of the doubles,
// found by bisection over [lo, hi], the range F goes from below p to p or
// above; none where F does not reach p there. Each step costs F at one
// point: a few tens of bins at any count of values.
std::optional<double> quantile(const SampleSet& set, double spread, const Boundary& boundary,
                               double p, double lo, double hi);

}  // namespace estimate
