// The standard normal density and cumulative distribution, after the
// polynomial approximation 26.2.17 of Abramowitz and Stegun with its
// coefficients cut to seven significant digits.
#pragma once

namespace normdist {

// prob := P(x), dens := Z(x). Both are written, nothing else.
void normal_dist(double x, double& prob, double& dens);
// P(x) as normal_dist gives it; the density is discarded.
double normal_cdf(double x);

}  // namespace normdist
