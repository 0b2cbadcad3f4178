/*
 * Treats each sample's kernel at x as one observation, and takes the mean and standard error of
 * these for the estimate and its first two derivatives. images_of feeds kernel, kernel_jet
 * differentiates that numerically, at_point gathers the sums, and variability_at spreads the
 * points over threads. sizer_classes then compares one order's mean with a multiple of its
 * standard error that is common to all the points.
 */
#include "oracle/variability_oracle.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>
#include <thread>

namespace oracle {

namespace {

const long double pi = std::acos(-1.0L);
const long double root_two = std::sqrt(2.0L);

long double phi(long double t) { return std::exp(-t * t / 2) / std::sqrt(2 * pi); }
// Through erfc a far lower tail is computed directly, not as the difference of two numbers near
// each other.
long double Phi(long double t) { return std::erfc(-t / root_two) / 2; }

// The positions of one value's kernel centres under reflect: the value and
// every mirror image (X, 2A - X, and with both bounds their shifts by
// multiples of 2 (B - A)) within 152 spreads of x, where exp(-u^2 / 2) is
// not yet exactly 0 in long double.
std::vector<long double> images_of(const EstimateCase& c, long double y, long double x) {
    const bool reflect = c.method == BoundaryMethod::reflect && (c.lower || c.upper);
    if (!reflect) return {y};
    if (!c.upper) return {y, 2.0L * *c.lower - y};
    if (!c.lower) return {y, 2.0L * *c.upper - y};
    const long double period = 2 * (static_cast<long double>(*c.upper) - *c.lower);
    const long double reach = 152 * static_cast<long double>(c.sigma);
    std::vector<long double> images;
    // With bounds 0 and 1 and y = 0.3 the period is 2: one start gives -1.7, 0.3, 2.3 and the
    // other -2.3, -0.3, 1.7. The floor may add an image just below the window, whose weight is 0.
    for (const long double start : {y, 2.0L * *c.lower - y})
        for (long double k = std::floor((x - reach - start) / period);
             start + k * period <= x + reach; ++k)
            images.push_back(start + k * period);
    return images;
}

// One value's kernel at x, from its definition.
long double kernel(const EstimateCase& c, long double y, long double x) {
    const long double s = c.sigma;
    long double sum = 0;
    for (const long double image : images_of(c, y, x))
        sum += phi((image - x) / s) / s;
    if (c.method == BoundaryMethod::reflect || !(c.lower || c.upper)) return sum;
    const long double hi =
        c.lower ? (x - *c.lower) / s : std::numeric_limits<long double>::infinity();
    const long double lo =
        c.upper ? (x - *c.upper) / s : -std::numeric_limits<long double>::infinity();
    // The kernel's mass within the bounds: at x on a lone lower bound hi = 0 and lo is infinite,
    // so a0 = 1/2 and renormalize doubles the kernel.
    const long double a0 = Phi(hi) - Phi(lo);
    if (c.method == BoundaryMethod::renormalize) return sum / a0;
    // An infinite end must give 0 here, since infinity times phi's 0 would be NaN.
    const auto pphi = [](long double t, int k) {
        return std::isinf(t) ? 0.0L : std::pow(t, k) * phi(t);
    };
    const long double a1 = pphi(lo, 0) - pphi(hi, 0);
    const long double a2 = a0 + pphi(lo, 1) - pphi(hi, 1);
    // u has the opposite sign to the t of the moments, hence + a1 u. On a lone lower bound a1 =
    // -0.399 and a2 = 0.5, so the kernel turns negative beyond u = 1.25.
    const long double u = (y - x) / s;
    return phi(u) * (a2 + a1 * u) / (s * (a0 * a2 - a1 * a1));
}

// The kernel and its two derivatives in x: central differences at steps h
// and h / 2, combined by Richardson so that their error is of order h^4.
std::array<long double, 3> kernel_jet(const EstimateCase& c, long double y, long double x) {
    // kernel does not test x against the bounds, so the steps may reach past a bound that x lies
    // on.
    const long double h = 1e-3L * c.sigma;
    const auto k = [&](long double t) { return kernel(c, y, x + t); };
    const long double k0 = k(0);
    const auto d1 = [&](long double t) { return (k(t) - k(-t)) / (2 * t); };
    const auto d2 = [&](long double t) { return (k(t) - 2 * k0 + k(-t)) / (t * t); };
    // Halving the step quarters the h^2 error, so four times the finer value less the coarser
    // cancels it, leaving three times the derivative.
    return {k0, (4 * d1(h / 2) - d1(h)) / 3, (4 * d2(h / 2) - d2(h)) / 3};
}

VariabilityPoint at_point(const EstimateCase& c, long double x) {
    VariabilityPoint p;
    const long double n = static_cast<long double>(c.values.size());
    for (const double y : c.values)
        for (const long double image : images_of(c, y, x)) {
            const long double u = (image - x) / c.sigma;
            p.ess += std::exp(-u * u / 2);
        }
    // The weights are summed before this return, so a point outside still has its ess.
    const bool outside = (c.lower && x < *c.lower) || (c.upper && x > *c.upper);
    if (outside) return p;
    long double sum[3]{}, squares[3]{};
    for (const double y : c.values) {
        const auto g = kernel_jet(c, y, x);
        for (int r = 0; r < 3; ++r) {
            sum[r] += g[r];
            squares[r] += g[r] * g[r];
        }
    }
    for (int r = 0; r < 3; ++r) {
        p.mean[r] = sum[r] / n;
        // The variance of a mean of n values: 1 and 3 give (5 - 4) / 2 = 0.5. Rounding can take it
        // just below 0, hence the max before the root.
        const long double variance = (squares[r] / n - p.mean[r] * p.mean[r]) / n;
        p.se[r] = std::sqrt(std::max(variance, 0.0L));
    }
    return p;
}

}  // namespace

std::vector<VariabilityPoint> variability_at(const EstimateCase& c,
                                             std::span<const double> points) {
    if (c.values.empty() || !(c.sigma > 0) || (c.lower && c.upper && !(*c.lower < *c.upper)))
        throw std::invalid_argument("variability_at: a case outside the rules");
    std::vector<VariabilityPoint> out(points.size());
    const std::size_t threads = std::min<std::size_t>(8, std::max<std::size_t>(1, points.size()));
    std::vector<std::future<void>> running;
    for (std::size_t t = 0; t < threads; ++t)
        running.push_back(std::async(std::launch::async, [&, t] {
            // Each thread takes every threads-th point from t on and writes to those elements
            // alone, so no lock is needed.
            for (std::size_t j = t; j < points.size(); j += threads)
                out[j] = at_point(c, points[j]);
        }));
    // get waits for the thread and passes on an exception thrown in it.
    for (auto& r : running)
        r.get();
    return out;
}

long double normal_quantile_by_bisection(long double p) {
    // The upper half by symmetry: Phi near 1 keeps too few digits of its tail.
    if (p > 0.5L) return -normal_quantile_by_bisection(1 - p);
    long double lo = -40, hi = 40;
    for (int i = 0; i < 200; ++i) {
        const long double mid = (lo + hi) / 2;
        (Phi(mid) < p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

std::vector<int> sizer_classes(const EstimateCase& c, std::span<const double> points, int order,
                               long double level, std::vector<long double>* margin) {
    const std::vector<VariabilityPoint> v = variability_at(c, points);
    long double ess = 0;
    for (const VariabilityPoint& p : v)
        ess += p.ess;
    // The limits are widened as for m independent points, each held at level^(1/m) so that all
    // hold together at level: 100 samples with a mean ess of 20 give m = 5, and level 0.95 then
    // gives q of about 2.57.
    const long double m = static_cast<long double>(c.values.size()) / (ess / v.size());
    const long double q = normal_quantile_by_bisection((1 + std::pow(level, 1 / m)) / 2);
    std::vector<int> classes;
    if (margin) margin->clear();
    for (const VariabilityPoint& p : v) {
        const long double value = p.mean[order], limit = q * p.se[order];
        // Too little weight is tested first, so 2 wins over any sign; a value exactly on the limit
        // is 0.
        classes.push_back(p.ess < 5 ? 2 : value > limit ? 1 : value < -limit ? -1 : 0);
        // The relative distance from the limit tells how close the call was: 2.1 against 2 gives
        // 0.05. A limit of 0 gives 1, avoiding the division.
        if (margin) margin->push_back(limit > 0 ? (std::fabs(value) - limit) / limit : 1);
    }
    return classes;
}

}  // namespace oracle
