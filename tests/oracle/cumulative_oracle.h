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
// Nothing here calls the production estimate.
#pragma once

#include <span>
#include <vector>

#include "oracle/estimate_oracle.h"

namespace oracle {

// F at each point; reflect or no bounds only (std::invalid_argument else).
std::vector<long double> cumulative_at(const EstimateCase& c, std::span<const double> points);

}  // namespace oracle
