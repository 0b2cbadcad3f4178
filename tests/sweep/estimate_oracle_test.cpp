// The reference kernel estimate of own samples, held to what is known of it
// without its own sums: the normal density of one sample, its density's
// differences, the masses it must have, its mirror symmetries, the linear
// boundary kernel's moments by quadrature and its exactness for linear
// densities, the sums written out image by image, and where the sums are
// exactly 0 or the mean and spread undefined.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "oracle/estimate_oracle.h"

namespace {

using oracle::BoundaryMethod;
using oracle::EstimateCase;
using oracle::EstimatePoint;

const long double pi = std::acos(-1.0L);
constexpr long double ulp = LDBL_EPSILON;  // 2^-63
constexpr BoundaryMethod kMethods[] = {BoundaryMethod::reflect, BoundaryMethod::renormalize,
                                       BoundaryMethod::linear};

long double normal_density(long double z) { return std::exp(-z * z / 2) / std::sqrt(2 * pi); }

std::string describe(const EstimateCase& c) {
    const char* names[] = {"reflect", "renormalize", "linear"};
    std::string s = std::string(names[static_cast<int>(c.method)]) + ", " +
                    std::to_string(c.values.size()) + " samples, sigma " + std::to_string(c.sigma);
    if (c.lower) s += ", lower " + std::to_string(*c.lower);
    if (c.upper) s += ", upper " + std::to_string(*c.upper);
    return s;
}

std::vector<EstimatePoint> at(const EstimateCase& c, const std::vector<double>& points) {
    return oracle::estimate_at(c, points);
}

EstimatePoint at(const EstimateCase& c, double x) { return at(c, std::vector<double>{x})[0]; }

struct Bounds {
    const char* name;
    std::optional<double> lower, upper;
};
const Bounds kOnUnitInterval[] = {
    {"no bound", {}, {}}, {"lower 0", 0.0, {}}, {"upper 1", {}, 1.0}, {"within [0, 1]", 0.0, 1.0}};

// n copies of one sample X: the density, and its derivatives, is the normal
// density of (x - X) / sigma, whatever the method when no bound is declared;
// the copies weigh at least one where |x - X| <= sigma sqrt(2 ln n), and
// there the running mean is offset by X - x with no spread. A single sample
// weighs one only on itself.
TEST(EstimateOracle, CopiesOfOneSampleAreTheNormalDensity) {
    const double x0 = 0.3, sigma = 0.7;
    std::vector<double> points;
    for (int k = -40; k <= 40; ++k)
        points.push_back(x0 + k * sigma / 4);
    for (const BoundaryMethod method : kMethods)
        for (const int copies : {1, 1000}) {
            const EstimateCase c{
                .values = std::vector<double>(copies, x0), .sigma = sigma, .method = method};
            const std::vector<EstimatePoint> got = at(c, points);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const EstimatePoint& p = got[i];
                const long double s = sigma, d = x0 - static_cast<long double>(points[i]);
                const long double z = -d / s, phi = normal_density(z);
                const long double want[3] = {phi / s, -z * phi / (s * s),
                                             (z * z - 1) * phi / (s * s * s)};
                const long double value[3] = {p.density, p.first_derivative, p.second_derivative};
                const std::string what = describe(c) + ", x = " + std::to_string(points[i]);
                // The terms of the k-th derivative are of size phi (1 + |z|)^k / sigma^(k+1),
                // and an ulp of u moves w by about z^2 ulps.
                for (int k = 0; k < 3; ++k)
                    EXPECT_LE(std::fabs(value[k] - want[k]), 64 * ulp * (1 + z * z) * phi *
                                                                 std::pow(1 + std::fabs(z), k) /
                                                                 std::pow(s, k + 1))
                        << what << ", derivative " << k;
                EXPECT_FALSE(p.clipped || p.outside) << what;
                const bool defined = std::fabs(z) <= std::sqrt(2 * std::log(copies * 1.0L));
                EXPECT_EQ(std::isnan(p.running_mean), !defined) << what;
                EXPECT_EQ(std::isnan(p.running_spread), !defined) << what;
                if (!defined) continue;
                EXPECT_LE(std::fabs(p.running_mean - d), 8 * ulp * std::fabs(d)) << what;
                EXPECT_LE(std::fabs(p.running_spread), 16 * ulp * d * d) << what;
            }
        }
}

// The derivatives are those of the density itself: central differences of
// the density with a step h of about 1e-4 sigma, in long double. Their
// truncation errors, h^2 f''' / 6 and h^2 f'''' / 12, are about 1e-9 of
// f / sigma and f / sigma^2, and the density's rounding (1e-18 of it)
// brings 1e-14 and 4e-10 of those: 1e-7 leaves a wide margin, and a term
// missing from a quotient's derivative near a bound is off by 1e-2 or more.
TEST(EstimateOracle, DerivativesAreTheDensityDifferenced) {
    const std::vector<double> samples{0.0, 0.03, 0.11, 0.13, 0.35, 0.36, 0.5, 0.71, 0.9, 0.97, 1.0};
    // Multiples of 1 / 1024, so x +- h is exact: near each bound and inside.
    const std::vector<double> points{1 / 1024., 51 / 1024., 430 / 1024., 790 / 1024., 1023 / 1024.};
    double worst[2] = {0, 0};
    for (const Bounds& b : kOnUnitInterval)
        for (const BoundaryMethod method : kMethods)
            for (const double sigma : {0.1, 0.6}) {
                const EstimateCase c{samples, sigma, b.lower, b.upper, method};
                const double h = std::ldexp(1.0, std::ilogb(1e-4 * sigma));
                std::vector<double> grid;
                for (const double x : points)
                    grid.insert(grid.end(), {x - h, x, x + h});
                const std::vector<EstimatePoint> got = at(c, grid);
                long double peak = 0;
                for (const EstimatePoint& p : got)
                    peak = std::max(peak, p.density);
                for (std::size_t i = 0; i < got.size(); i += 3) {
                    const std::string what = describe(c) + ", x = " + std::to_string(grid[i + 1]);
                    const EstimatePoint &below = got[i], &here = got[i + 1], &above = got[i + 2];
                    ASSERT_FALSE(below.clipped || here.clipped || above.clipped) << what;
                    ASSERT_FALSE(below.outside || above.outside) << what;
                    const long double step = h;
                    const long double slope = (above.density - below.density) / (2 * step);
                    const long double curvature =
                        (above.density - 2 * here.density + below.density) / (step * step);
                    const long double error[2] = {
                        std::fabs(slope - here.first_derivative) / (peak / sigma),
                        std::fabs(curvature - here.second_derivative) / (peak / sigma / sigma)};
                    for (int k = 0; k < 2; ++k) {
                        EXPECT_LE(error[k], 1e-7) << what << ", derivative " << k + 1;
                        worst[k] = std::max(worst[k], static_cast<double>(error[k]));
                    }
                }
            }
    std::printf("largest difference, relative to peak / sigma^k: %.2g (f'), %.2g (f'')\n", worst[0],
                worst[1]);
}

// Simpson's rule in long double over [from, to] on steps of sigma / 256 or
// finer, at least 64 of them.
long double integral(const EstimateCase& c, double from, double to) {
    const long double length = static_cast<long double>(to) - from;
    const int intervals = 2 * std::max(32, static_cast<int>(std::ceil(128 * length / c.sigma)));
    std::vector<double> grid;
    for (int i = 0; i <= intervals; ++i)
        grid.push_back(from + length * i / intervals);
    const std::vector<EstimatePoint> got = at(c, grid);
    long double sum = 0;
    for (int i = 0; i <= intervals; ++i)
        sum += (i == 0 || i == intervals ? 1 : i % 2 ? 4 : 2) * got[i].density;
    return sum * length / intervals / 3;
}

// The masses the estimate must have. Reflected, the density continues past
// each bound as an even, smooth function (between two bounds a periodic
// one), and so does the estimate on the line, where it vanishes at the
// ends: there Simpson's rule is exact to rounding (seen: 1.3e-18), which a
// missing period of images (sigma up to 5 (B - A)) or a wrong mirror would
// far exceed. Renormalized, samples 19 sigma inside keep every weight; a
// single sample on a bound has the mass int_0^inf phi / Phi = ln 2, where
// the rule's error h^4 f''' / 180 is about 1.5e-13.
TEST(EstimateOracle, MassesAreThoseOfTheDefinitions) {
    struct Mass {
        const char* what;
        EstimateCase c;
        double from, to;
        long double want;
        double tolerance;
    };
    const long double ln2 = std::log(2.0L);
    const BoundaryMethod reflect = BoundaryMethod::reflect, renorm = BoundaryMethod::renormalize;
    const std::vector<double> in_unit{0.0, 0.1, 0.25, 0.8, 1.0};
    const Mass masses[] = {
        {"the line", {{-0.4, 0.1, 0.15, 2.0}, 0.25}, -11, 13, 1, 1e-16},
        {"reflected at a lower bound", {{0, 0.05, 0.3}, 0.25, 0.0, {}, reflect}, 0, 11, 1, 1e-16},
        {"reflected at an upper bound", {{1, 0.9, 0.2}, 0.25, {}, 1.0, reflect}, -10, 1, 1, 1e-16},
        {"reflected between bounds", {in_unit, 1 / 16., 0.0, 1.0, reflect}, 0, 1, 1, 1e-16},
        {"reflected, sigma = B - A", {in_unit, 1, 0.0, 1.0, reflect}, 0, 1, 1, 1e-16},
        {"reflected, sigma = 5 (B - A)", {in_unit, 5, 0.0, 1.0, reflect}, 0, 1, 1, 1e-16},
        {"renormalized, far inside", {{0.3, 0.45, 0.7}, 1 / 64., 0.0, 1.0, renorm}, 0, 1, 1, 1e-16},
        {"renormalized, on the lower bound", {{0}, 0.25, 0.0, {}, renorm}, 0, 10, ln2, 1e-11},
        {"renormalized, on the upper bound", {{0}, 0.25, {}, 0.0, renorm}, -10, 0, ln2, 1e-11},
        {"renormalized, on each bound", {{0, 1}, 1 / 64., 0.0, 1.0, renorm}, 0, 1, ln2, 1e-11},
    };
    for (const Mass& m : masses) {
        const long double got = integral(m.c, m.from, m.to);
        EXPECT_LE(std::fabs(got - m.want), m.tolerance)
            << m.what << " (" << describe(m.c) << "): " << static_cast<double>(got);
        std::printf("%-40s mass - want %.2Le\n", m.what, got - m.want);
    }
}

// Renormalized, the density is the estimate on the line divided by the
// kernel's mass within the bounds, here summed term by term and taken from
// erfc: Phi((B - x) / sigma) - Phi((A - x) / sigma).
TEST(EstimateOracle, RenormalizedIsTheEstimateOverTheMassInside) {
    const std::vector<double> samples{0.0, 0.2, 0.21, 0.6, 1.0};
    const std::vector<double> points{0.0, 1 / 128., 0.3, 0.99, 1.0};
    const long double root_two = std::sqrt(2.0L);
    for (const Bounds& b : kOnUnitInterval)
        for (const double sigma : {0.05, 0.5}) {
            const EstimateCase c{samples, sigma, b.lower, b.upper, BoundaryMethod::renormalize};
            const std::vector<EstimatePoint> got = at(c, points);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const long double x = points[i];
                long double g = 0;
                for (const double v : samples)
                    g += normal_density((x - v) / sigma) /
                         (static_cast<long double>(samples.size()) * sigma);
                const long double above =
                    b.upper ? std::erfc((x - *b.upper) / (sigma * root_two)) : 2.0L;
                const long double below =
                    b.lower ? std::erfc((x - *b.lower) / (sigma * root_two)) : 0.0L;
                const long double want = g / ((above - below) / 2);
                EXPECT_LE(std::fabs(got[i].density - want), 64 * ulp * want)
                    << describe(c) << ", x = " << points[i];
            }
        }
}

// Reflected at one bound, the density is twice the estimate on the line of
// the samples with their mirror images (twice: their number is doubled),
// with the same sums.
TEST(EstimateOracle, ReflectedAtOneBoundIsTheEstimateOfSamplesAndMirrors) {
    const std::vector<double> samples{0.0, 0.125, 0.5, 0.625, 2.0};
    for (const bool at_lower : {true, false}) {
        const double bound = at_lower ? 0.0 : 2.0;
        EstimateCase reflected{samples, 0.375, {}, {}, BoundaryMethod::reflect};
        (at_lower ? reflected.lower : reflected.upper) = bound;
        EstimateCase doubled{samples, 0.375};
        for (const double v : samples)
            doubled.values.push_back(2 * bound - v);
        const std::vector<double> points{0.0, 0.0625, 0.5, 1.25, 1.9375, 2.0};
        const std::vector<EstimatePoint> got = at(reflected, points), want = at(doubled, points);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::string what = describe(reflected) + ", x = " + std::to_string(points[i]);
            const EstimatePoint &g = got[i], &w = want[i];
            for (int j = 0; j < 4; ++j)
                EXPECT_LE(std::fabs(g.s[j] - w.s[j]), 8 * ulp * w.s[0] * 4) << what << ", S" << j;
            EXPECT_LE(std::fabs(g.density - 2 * w.density), 16 * ulp * w.density) << what;
            const long double scale = w.density / reflected.sigma;
            EXPECT_LE(std::fabs(g.first_derivative - 2 * w.first_derivative), 32 * ulp * scale)
                << what;
            EXPECT_LE(std::fabs(g.second_derivative - 2 * w.second_derivative),
                      32 * ulp * scale / reflected.sigma)
                << what;
        }
    }
}

// Reflected, the density is even about each bound, so its slope there is
// 0 up to rounding; and between two bounds, for samples mirrored about the
// middle, f(A + t) = f(B - t), f'(A + t) = -f'(B - t), f''(A + t) = f''(B - t).
TEST(EstimateOracle, ReflectedDensityIsEvenAboutTheBounds) {
    const std::vector<double> uneven{0.0, 0.0625, 0.125, 0.75, 0.8125};
    const std::vector<double> mirrored{0.0, 0.0625, 0.25, 0.75, 0.9375, 1.0};
    for (const Bounds& b : kOnUnitInterval) {
        if (!b.lower && !b.upper) continue;
        for (const double sigma : {0.125, 3.0}) {
            const EstimateCase c{uneven, sigma, b.lower, b.upper, BoundaryMethod::reflect};
            for (const std::optional<double> bound : {b.lower, b.upper}) {
                if (!bound) continue;
                const EstimatePoint p = at(c, *bound);
                EXPECT_LE(std::fabs(p.first_derivative), 64 * ulp * p.density / sigma)
                    << describe(c) << ", at " << *bound;
                EXPECT_GT(p.density, 0) << describe(c);
            }
            if (!b.lower || !b.upper) continue;
            const EstimateCase m{mirrored, sigma, b.lower, b.upper, BoundaryMethod::reflect};
            for (const double t : {0.0, 0.0625, 0.3125, 0.5}) {
                const EstimatePoint near_a = at(m, t), near_b = at(m, 1 - t);
                const std::string what = describe(m) + ", t = " + std::to_string(t);
                const long double tol = 64 * ulp * near_a.density;
                EXPECT_LE(std::fabs(near_a.density - near_b.density), tol) << what;
                EXPECT_LE(std::fabs(near_a.first_derivative + near_b.first_derivative), tol / sigma)
                    << what;
                EXPECT_LE(std::fabs(near_a.second_derivative - near_b.second_derivative),
                          tol / sigma / sigma)
                    << what;
            }
        }
    }
}

// a_0, a_1, a_2: int t^k phi(t) dt over [lo, hi] cut to [-12, 12] (beyond,
// phi < 1e-31), by Simpson's rule on 2^13 and 2^14 steps and Richardson's
// step between them, which leaves an error of order h^6, about 1e-17 here.
std::array<long double, 3> moments_by_quadrature(long double lo, long double hi) {
    lo = std::max(lo, -12.0L);
    hi = std::min(hi, 12.0L);
    const auto simpson = [&](int intervals) {
        std::array<long double, 3> sum{};
        const long double h = (hi - lo) / intervals;
        for (int i = 0; i <= intervals; ++i) {
            const long double t = lo + h * i, weight = i == 0 || i == intervals ? 1 : i % 2 ? 4 : 2;
            const long double f = weight * normal_density(t);
            sum[0] += f;
            sum[1] += f * t;
            sum[2] += f * t * t;
        }
        for (long double& s : sum)
            s *= h / 3;
        return sum;
    };
    const std::array<long double, 3> coarse = simpson(1 << 13), fine = simpson(1 << 14);
    std::array<long double, 3> a;
    for (int k = 0; k < 3; ++k)
        a[k] = fine[k] + (fine[k] - coarse[k]) / 15;
    return a;
}

// The linear boundary kernel with its a_k found by quadrature, not from erf
// and its series: sum (a2 - a1 t_i) phi(t_i) / (n sigma (a0 a2 - a1^2)),
// t_i = (x - X_i) / sigma; where that is negative the oracle clips. From
// sigma = (B - A) / 20 to 4 (B - A), where a0 a2 - a1^2 loses a few bits:
// seen 1.4e-16 of the density at most.
TEST(EstimateOracle, LinearKernelMatchesItsMomentsByQuadrature) {
    // None within 1.25 sigma below the upper bound: there the sum is negative.
    const std::vector<double> samples{0.0, 0.02, 0.4, 0.9};
    const std::vector<double> points{0.0, 1 / 64., 0.1, 0.5, 0.97, 1.0};
    int clipped = 0;
    double worst = 0;
    for (const Bounds& b : kOnUnitInterval) {
        if (!b.lower && !b.upper) continue;
        for (const double sigma : {0.05, 0.3, 4.0}) {
            const EstimateCase c{samples, sigma, b.lower, b.upper, BoundaryMethod::linear};
            const std::vector<EstimatePoint> got = at(c, points);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const long double x = points[i];
                const std::array<long double, 3> a =
                    moments_by_quadrature(b.upper ? (x - *b.upper) / sigma : -INFINITY,
                                          b.lower ? (x - *b.lower) / sigma : INFINITY);
                long double sum = 0;
                for (const double v : samples) {
                    const long double t = (x - v) / sigma;
                    sum += (a[2] - a[1] * t) * normal_density(t);
                }
                const long double want = sum / (static_cast<long double>(samples.size()) * sigma *
                                                (a[0] * a[2] - a[1] * a[1]));
                const std::string what = describe(c) + ", x = " + std::to_string(points[i]);
                EXPECT_EQ(got[i].clipped, want < 0) << what << ": " << static_cast<double>(want);
                if (want < 0) {
                    ++clipped;
                    EXPECT_EQ(got[i].density, 0) << what;
                    EXPECT_EQ(got[i].first_derivative, 0) << what;
                    EXPECT_EQ(got[i].second_derivative, 0) << what;
                    continue;
                }
                const double error = std::fabs(got[i].density - want) / want;
                worst = std::max(worst, error);
                EXPECT_LE(error, 1e-14) << what;
            }
        }
    }
    EXPECT_GT(clipped, 0) << "no point where the kernel's sum is negative";
    std::printf("largest relative difference %.2g, %d points clipped\n", worst, clipped);
}

// The linear boundary kernel is exact for linear densities in expectation:
// samples at the midpoints of n equal steps of probability (the quantiles
// (i - 1/2) / n) are that expectation's midpoint rule, whose error near a
// bound is of order 1 / (24 n^2 sigma^2) (4e-8 here), a factor sigma more
// for each derivative. Uniform and sloped densities on [0, 1] are so
// reproduced with their slope right up to the bounds (seen: 1.1e-7,
// 7.6e-6 and 3.3e-4 from p, p' and 0), where a wrong sign or moment is off
// by a tenth of p or more.
TEST(EstimateOracle, LinearKernelReproducesLinearDensities) {
    const int n = 20000;
    struct Linear {
        const char* what;
        double slope;  // p(y) = (1 + slope y) / (1 + slope / 2)
    };
    const double tolerance[3] = {1e-6, 1e-4, 1e-2};
    for (const Linear& l : {Linear{"uniform", 0.0}, Linear{"sloped", 1.0}}) {
        const long double norm = 1 + l.slope / 2.0L;
        EstimateCase c{{}, 0.05, 0.0, 1.0, BoundaryMethod::linear};
        for (int i = 0; i < n; ++i) {
            // F(y) = (y + slope y^2 / 2) / norm, inverted.
            const long double u = (i + 0.5L) / n * norm;
            c.values.push_back(l.slope == 0 ? u : (std::sqrt(1 + 2 * l.slope * u) - 1) / l.slope);
        }
        const std::vector<double> points{0.0, 0.01, 0.05, 0.5, 0.98, 1.0};
        const std::vector<EstimatePoint> got = at(c, points);
        long double worst[3] = {0, 0, 0};
        for (std::size_t i = 0; i < points.size(); ++i) {
            const long double error[3] = {
                std::fabs(got[i].density - (1 + l.slope * points[i]) / norm),
                std::fabs(got[i].first_derivative - l.slope / norm),
                std::fabs(got[i].second_derivative)};
            for (int k = 0; k < 3; ++k) {
                EXPECT_LE(error[k], tolerance[k])
                    << l.what << ", x = " << points[i] << ", derivative " << k;
                worst[k] = std::max(worst[k], error[k]);
            }
        }
        std::printf("%s: largest deviation %.2Le (f), %.2Le (f'), %.2Le (f'')\n", l.what, worst[0],
                    worst[1], worst[2]);
    }
}

// The sums image by image over every sample and every period within
// 200 sigma, most of them exactly 0, against the oracle's windows; samples
// unsorted with a repeat, points on and beyond the bounds. Summed plainly
// here, the few hundred terms that count come within 1e-17 of the sum of
// their magnitudes (seen: 7e-19).
TEST(EstimateOracle, SumsAreThoseOfEveryImage) {
    long double worst = 0;
    const std::vector<double> samples{0.5, 0.0, 0.875, 0.25, 0.25, 1.0, 0.0625};
    const std::vector<double> points{-0.75, 0.0, 0.25, 0.9375, 1.0, 2.5};
    for (const Bounds& b : kOnUnitInterval)
        for (const double sigma : {0.0625, 3.0}) {
            const EstimateCase c{samples, sigma, b.lower, b.upper, BoundaryMethod::reflect};
            std::vector<long double> images;
            for (const double v : samples) {
                if (b.lower && b.upper) {
                    const long double period = 2 * (*b.upper - *b.lower);
                    for (int k = -static_cast<int>(200 * sigma / period) - 3;
                         k <= 200 * sigma / period + 3; ++k)
                        images.insert(images.end(),
                                      {v + k * period, 2 * *b.lower - v + k * period});
                } else {
                    images.push_back(v);
                    if (b.lower || b.upper)
                        images.push_back(2 * *(b.lower ? b.lower : b.upper) - v);
                }
            }
            const std::vector<EstimatePoint> got = at(c, points);
            for (std::size_t i = 0; i < points.size(); ++i) {
                long double want[4] = {}, size[4] = {};
                for (const long double y : images) {
                    const long double u = (y - points[i]) / sigma, w = std::exp(-u * u / 2);
                    for (int j = 0; j < 4; ++j) {
                        want[j] += std::pow(u, j) * w;
                        size[j] += std::fabs(std::pow(u, j) * w);
                    }
                }
                const EstimatePoint& p = got[i];
                const std::string what = describe(c) + ", x = " + std::to_string(points[i]);
                for (int j = 0; j < 4; ++j) {
                    EXPECT_LE(std::fabs(p.s[j] - want[j]), 1e-17 * size[j]) << what << ", S" << j;
                    if (size[j] > 0) worst = std::max(worst, std::fabs(p.s[j] - want[j]) / size[j]);
                }
                const bool outside =
                    (b.lower && points[i] < *b.lower) || (b.upper && points[i] > *b.upper);
                EXPECT_EQ(p.outside, outside) << what;
                if (outside) {
                    EXPECT_EQ(p.density, 0) << what;
                    EXPECT_EQ(p.first_derivative, 0) << what;
                    EXPECT_EQ(p.second_derivative, 0) << what;
                    EXPECT_TRUE(std::isnan(p.running_mean) && std::isnan(p.running_spread)) << what;
                }
            }
        }
    std::printf("largest difference %.2Le of the sum of magnitudes\n", worst);
}

// The running mean and spread are defined exactly where S0 >= 1, at points
// a hair (1e-9 of the distance) either side of where S0 = 1 in closed form.
TEST(EstimateOracle, MeanAndSpreadAreUndefinedExactlyWhereLessThanOneSampleWeighs) {
    struct Threshold {
        const char* what;
        EstimateCase c;
        long double x;       // where S0 = 1, or must be above 1 nearer the samples
        long double nearer;  // the direction towards the samples
        bool reached;        // S0 >= 1 just on the near side
    };
    const long double root_ln2 = std::sqrt(2 * std::log(2.0L));
    const Threshold thresholds[] = {
        {"8 copies",
         {std::vector<double>(8, 0.25), 0.5},
         0.25 + 0.5 * std::sqrt(2 * std::log(8.0L)),
         -1,
         true},
        {"two at +-1, midway", {{-1, 1}, 1 / root_ln2 * (1 + 1e-9L)}, 0, 0, true},
        {"two at +-1, midway, narrower", {{-1, 1}, 1 / root_ln2 * (1 - 1e-9L)}, 0, 0, false},
        // Reflected, a sample on the bound counts twice; renormalized, once.
        {"reflected at its bound",
         {{0}, 0.5, 0.0, {}, BoundaryMethod::reflect},
         0.5 * root_ln2,
         -1,
         true},
        {"renormalized at its bound",
         {{0}, 0.5, 0.0, {}, BoundaryMethod::renormalize},
         0.5 * root_ln2,
         -1,
         false},
        {"linear at its bound",
         {{0}, 0.5, 0.0, {}, BoundaryMethod::linear},
         0.5 * root_ln2,
         -1,
         false},
    };
    for (const Threshold& t : thresholds) {
        // With no direction the point itself is the case; else a hair either side.
        std::vector<std::pair<double, bool>> cases;
        if (t.nearer == 0) {
            cases.push_back({static_cast<double>(t.x), t.reached});
        } else {
            const long double hair = 1e-9L * std::fabs(t.x);
            cases.push_back({static_cast<double>(t.x + t.nearer * hair), t.reached});
            cases.push_back({static_cast<double>(t.x - t.nearer * hair), false});
        }
        for (const auto& [x, defined] : cases) {
            const EstimatePoint p = at(t.c, x);
            const std::string what = std::string(t.what) + ", x = " + std::to_string(x);
            EXPECT_EQ(p.s[0] >= 1, defined) << what << ": S0 = " << static_cast<double>(p.s[0]);
            EXPECT_EQ(std::isnan(p.running_mean), !defined) << what;
            EXPECT_EQ(std::isnan(p.running_spread), !defined) << what;
            EXPECT_FALSE(p.outside) << what;
        }
    }
    // On a single sample it weighs exactly one, defined, with no offset or
    // spread: under reflect with no image, else with the images left out.
    for (const BoundaryMethod method : kMethods) {
        EstimateCase c{{0.125}, 0.5, 0.0, 1.0, method};
        if (method == BoundaryMethod::reflect) c.lower = c.upper = std::nullopt;
        const EstimatePoint p = at(c, 0.125);
        EXPECT_EQ(p.s[0], 1);
        EXPECT_EQ(p.running_mean, 0);
        EXPECT_EQ(p.running_spread, 0);
    }
}

// A point 200 sigma from every sample and image meets only terms that are
// exactly 0 in long double: every sum is 0 and so is the density with its
// derivatives, not NaN, while the mean and spread are undefined. At
// 150 sigma the one term, e^-11250, is still there: the reach is counted in
// sigmas, which the two spreads tell apart.
TEST(EstimateOracle, FarPointsMeetExactZeros) {
    for (const BoundaryMethod method : kMethods)
        for (const bool bounded : {false, true})
            for (const double sigma : {0.125, 4.0}) {
                EstimateCase c{{0.0, sigma / 2}, sigma, {}, {}, method};
                if (bounded) c.lower = -1000 * sigma, c.upper = 1000 * sigma;
                const std::string what = describe(c);
                for (const EstimatePoint& p : at(c, {-200 * sigma, 200.5 * sigma})) {
                    for (int j = 0; j < 4; ++j)
                        EXPECT_EQ(p.s[j], 0) << what << ", S" << j;
                    EXPECT_EQ(p.density, 0) << what;
                    EXPECT_EQ(p.first_derivative, 0) << what;
                    EXPECT_EQ(p.second_derivative, 0) << what;
                    EXPECT_TRUE(std::isnan(p.running_mean) && std::isnan(p.running_spread)) << what;
                    EXPECT_FALSE(p.clipped || p.outside) << what;
                }
                c.values = {0.0};
                const EstimatePoint p = at(c, 150 * sigma);
                const long double w = std::exp(-11250.0L);
                ASSERT_GT(w, 0);
                EXPECT_LE(std::fabs(p.s[0] - w), 16 * ulp * w) << what;
                EXPECT_LE(std::fabs(p.s[1] + 150 * w), 16 * ulp * 150 * w) << what;
                EXPECT_GT(p.density, 0) << what;
                EXPECT_TRUE(std::isnan(p.running_mean)) << what;
            }
}

}  // namespace
