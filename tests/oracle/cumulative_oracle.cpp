#include "oracle/cumulative_oracle.h"

#include <cmath>
#include <stdexcept>

namespace oracle {

namespace {

long double normal_cdf(long double z) { return std::erfc(-z / std::sqrt(2.0L)) / 2; }

long double pair_at_lower(long double x, long double X, long double A, long double sigma) {
    return normal_cdf((x - X) / sigma) - normal_cdf((2 * A - x - X) / sigma);
}

long double one_sample(const EstimateCase& c, long double x, long double X) {
    const long double s = c.sigma;
    if (!c.lower && !c.upper) return normal_cdf((x - X) / s);
    if (c.lower && !c.upper) return pair_at_lower(x, X, *c.lower, s);
    if (!c.lower) return normal_cdf((x - X) / s) + normal_cdf((x + X - 2.0L * *c.upper) / s);
    const long double A = *c.lower, L = static_cast<long double>(*c.upper) - A;
    // Past 40 spreads beyond the support a pair is 0 in long double.
    const long double K = std::ceil(40 * s / (2 * L)) + 2;
    long double t = 0;
    for (long double k = -K; k <= K; ++k)
        t += pair_at_lower(x, X + 2 * k * L, A, s);
    return t;
}

}  // namespace

std::vector<long double> cumulative_at(const EstimateCase& c, std::span<const double> points) {
    if ((c.lower || c.upper) && c.method != BoundaryMethod::reflect)
        throw std::invalid_argument("cumulative_at: reflect or no bounds only");
    std::vector<long double> F;
    for (double x : points) {
        if (c.lower && x < *c.lower) {
            F.push_back(0);
            continue;
        }
        if (c.upper && x > *c.upper) {
            F.push_back(1);
            continue;
        }
        long double total = 0;
        for (double X : c.values)
            total += one_sample(c, x, X);
        F.push_back(total / static_cast<long double>(c.values.size()));
    }
    return F;
}

}  // namespace oracle
