// The least-squares cross-validation score of a bandwidth, written from its
// definition with a Gaussian kernel, and its smallest value found by search.
// Nothing here calls the production rules' pair sums or their closed forms.
#pragma once

#include <span>

namespace oracle {

// At bandwidth h: the integral of the squared estimate, by the trapezoidal
// rule on points h / 4 apart over the values' range and 12 h beyond (for a
// sum of Gaussians that rule is exact far below long double's precision),
// less twice the mean over the values of the estimate at each value from
// the other values. That estimate is divided by n, as the rule (and R's
// bw.ucv) does, not by n - 1.
long double cross_validation_score(std::span<const double> values, long double h);

// The h in [low, high] with the smallest score: the least of `steps` even
// steps in log h, refined by golden section between its neighbours.
long double cross_validation_minimum(std::span<const double> values, long double low,
                                     long double high, int steps);

}  // namespace oracle
