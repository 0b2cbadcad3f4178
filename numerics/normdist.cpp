#include "numerics/normdist.h"

#include <cmath>

namespace normdist {

namespace {

// Seven-digit values, not the handbook's nine: the results differ from the
// published approximation in the eighth decimal, and the pictures follow them.
constexpr long double p = 0.2316419L;
constexpr long double b1 = 0.3193815L;
constexpr long double b2 = -0.3565638L;
constexpr long double b3 = 1.781478L;
constexpr long double b4 = -1.821256L;
constexpr long double b5 = 1.330274L;
constexpr long double c = 0.3989423L;  // not 1/sqrt(2 pi)

}  // namespace

void normal_dist(double x, double& prob, double& dens) {
    const double t = 1 / (1 + p * std::fabs(static_cast<long double>(x)));
    dens = c * std::exp(-static_cast<long double>(x) * x / 2);
    const long double q = (((b5 * t + b4) * t + b3) * t + b2) * t + b1;
    prob = 1 - (dens * static_cast<long double>(t)) * q;
    // The tail is computed for |x| and reflected, so P(x) + P(-x) = 1 up to
    // one rounding; at 0 the value stays the upper one, 0.50000015.
    if (x < 0) prob = 1 - static_cast<long double>(prob);
}

double normal_cdf(double x) {
    double prob = 0;
    double dens = 0;
    normal_dist(x, prob, dens);
    return prob;
}

}  // namespace normdist
