// The variability of the kernel estimate written from its definitions: each
// value's kernel g_i at x (its mirror images summed under reflect; divided by
// the kernel's mass inside the support under renormalize; the linear boundary
// kernel phi(u) (a_2 + a_1 u) / (s D) under linear) evaluated on its own, its
// derivatives in x by Richardson-extrapolated central differences of that
// function, and the sample variance of the kernels over all values in long
// double, with no cut-off. Nothing here calls the production estimate.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "oracle/estimate_oracle.h"

namespace oracle {

struct VariabilityPoint {
    long double ess = 0;    // sum over values and images of exp(-u^2 / 2)
    long double mean[3]{};  // f, f', f'' (the kernels' means, unclipped)
    long double se[3]{};    // sqrt(((1/n) sum g^2 - f^2) / n) for each
};

// At each point; beyond a declared bound every mean and se is 0 (ess still
// the sum there). Throws std::invalid_argument for a case outside the rules
// of EstimateCase.
std::vector<VariabilityPoint> variability_at(const EstimateCase& c, std::span<const double> points);

// Phi^{-1}(p) by bisection on erfc in long double, to the last bit.
long double normal_quantile_by_bisection(long double p);

// The SiZer classes at one spread (slope: derivative 1, curvature: 2): +1
// above q se, -1 below -q se, 0 between, 2 where ess < 5, with q =
// Phi^{-1}((1 + level^(1/m)) / 2), m = n / mean ess over the points; beyond
// a bound 0. `margin` gets, per point, |value| - q se over q se (how far the
// cell is from changing class).
std::vector<int> sizer_classes(const EstimateCase& c, std::span<const double> points, int order,
                               long double level, std::vector<long double>* margin = nullptr);

}  // namespace oracle
