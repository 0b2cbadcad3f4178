// The cumulative distribution of own samples' kernel estimate, written from
// its definition as the integral of the density, in extended precision over
// every sample and every mirror image, with no cut-off. With Phi the normal
// distribution and sigma the spread:
//  - without bounds F = sum Phi((x - X) / sigma) / n;
//  - reflected at a lower bound A, the image 2A - X's mass in [A, x] with
//    X's own gives Phi((x - X) / sigma) - Phi((2A - x - X) / sigma);
//  - at an upper bound B alone, from -infinity: Phi((x - X) / sigma) +
//    Phi((x + X - 2B) / sigma);
//  - at both, period 2L (L = B - A): the lower bound's pair for every shift
//    X + 2kL, k from -K to K, K wide enough that the terms beyond are 0.
// Renormalized or with the linear boundary kernel, F is the integral of the
// density (estimate_oracle.h, 0 where clipped) from the lower end of the
// support to x over its integral across the support, by adaptive
// Gauss-Kronrod quadrature in long double, ended 40 spreads past the values
// where a bound is absent.
// Nothing here calls the production estimate.
#pragma once

#include <span>
#include <vector>

#include "oracle/estimate_oracle.h"

namespace oracle {

// F at each point; reflect or no bounds only (std::invalid_argument else).
std::vector<long double> cumulative_at(const EstimateCase& c, std::span<const double> points);

// F at each point, renormalize or linear with a bound (std::invalid_argument
// else).
std::vector<long double> drawn_cumulative_at(const EstimateCase& c, std::span<const double> points);

}  // namespace oracle
