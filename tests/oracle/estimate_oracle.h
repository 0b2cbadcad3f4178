// The kernel estimate of own samples with a Gaussian kernel, its derivatives
// and its running mean and spread, written from their definitions: a direct
// sum in extended precision over every sample, and under reflect over every
// mirror image, with no cut-off. A term is left out only where its weight
// is exactly 0 in long double. Nothing here calls the production estimate's
// binning, windows or formulas.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace oracle {

enum class BoundaryMethod { reflect, renormalize, linear };

// Samples in any order, all within [lower, upper] where those are given,
// with lower < upper when both are.
struct EstimateCase {
    std::vector<double> values;
    double sigma = 1;
    std::optional<double> lower{}, upper{};  // {}: a case may leave them out without a warning
    BoundaryMethod method = BoundaryMethod::reflect;
};

// At a point x, with u = (Y - x) / sigma and w = exp(-u^2 / 2) for each
// sample Y (and under reflect each image), s[j] = sum of u^j w. The curves:
//  - without bounds, or reflect: f = s0 / K, f' = s1 / (K sigma),
//    f'' = (s2 - s0) / (K sigma^2), K = sqrt(2 pi) n sigma;
//  - renormalize: f = (s0 / K) / m(x), m the kernel's mass within the
//    bounds, and the exact derivatives of that quotient;
//  - linear: the linear boundary kernel, f = (a2 s0 + a1 s1) / (K D),
//    a_k = int t^k phi(t) dt over [(x - upper) / sigma, (x - lower) / sigma],
//    D = a0 a2 - a1^2, and its exact derivatives; where f < 0 the density is
//    drawn as 0 with its derivatives (clipped).
// The running mean offset is sigma s1 / s0 and the running spread
// sigma^2 (s2 / s0 - (s1 / s0)^2), both NaN where s0 < 1 (the samples in
// reach weigh less than one at its peak). Beyond a bound (outside) the
// density and derivatives are 0 and the mean and spread NaN; s is still the
// sum as defined there.
struct EstimatePoint {
    long double s[4];                                          // S0..S3 (with images under reflect)
    long double density, first_derivative, second_derivative;  // 0 where clipped or outside
    long double running_mean, running_spread;                  // NaN where undefined
    bool clipped = false;                                      // linear: f < 0 there, drawn as 0
    long double unclipped = 0;                                 // linear: f before it is clipped
    bool outside = false;                                      // beyond a declared bound
};

// The estimate at each point (finite doubles, any order). Throws
// std::invalid_argument for a case outside the rules above. Every term
// costs an extended exponential, about 65 ns on one core, and the points are
// shared among up to eight threads. A point takes n terms, twice that
// reflected at one bound, and reflected between two bounds about
// n (1 + 2 * 152 sigma / (upper - lower)): 10^6 samples at 200 points take
// about 2 s on eight cores without images, 6 s reflected between bounds
// 100 sigma apart, and 60 s between bounds 10 sigma apart.
std::vector<EstimatePoint> estimate_at(const EstimateCase& c, std::span<const double> points);

}  // namespace oracle
