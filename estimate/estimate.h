// The kernel estimate of own samples, as a statistician means it: at the
// spread chosen, in the values' own units, with a boundary only where one is
// declared, at any points. For n values X_i, a spread s and a point x, with
// u_i = (X_i - x) / s, w_i = exp(-u_i^2 / 2), S_k = sum u_i^k w_i and
// K = sqrt(2 pi) n s:
//
//   density            f = S_0 / K, integrating to 1 over the line
//   first derivative   f' = S_1 / (K s)
//   second derivative  f'' = (S_2 - S_0) / (K s^2)
//   running mean       mu(x) - x = s S_1 / S_0
//   running spread     s^2 (S_2 / S_0 - (S_1 / S_0)^2), never below 0, and
//                      infinite where it passes the largest double (values
//                      far apart, at spreads beyond 1e154)
//
// At a declared bound the boundary decides the density (its derivatives are
// those of the density drawn):
//   reflect      every value counts again as its mirror image at each bound
//                (at both, the reflection repeats: period twice the support),
//                in every curve;
//   renormalize  f / m, m = Phi((B - x) / s) - Phi((A - x) / s), the kernel's
//                mass inside the support (an absent bound's term 1 or 0);
//   linear       the linear boundary kernel (Jones 1993): with
//                a_k = integral of t^k phi(t) over [(x - B) / s, (x - A) / s],
//                f = (a_2 S_0 + a_1 S_1) / (K (a_0 a_2 - a_1^2)), drawn as 0
//                where it is negative.
// The running mean and spread are those of the values in reach (with their
// images under reflect), defined where they weigh at least one value at its
// peak (S_0 >= 1). Beyond a declared bound there is no density (0) and no
// mean or spread.
//
// Accuracy, against the sums over all values with no cut-off, for up to 10^8
// values and any spread from 1e-6 of their range to 10 times it: the density
// and its derivatives within 1e-10 of their largest magnitude over the
// points (a derivative flatter than 1e-5 of the density's largest value per
// s or s^2, as between bounds much narrower than the spread, within 1e-15 of
// that: what a double's rounding resolves), the running mean within 1e-8 s
// and the running spread within 1e-8 s^2 wherever they are defined
// (tests/sweep/estimate_sweep_test.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "estimate/kernel_sums.h"
#include "estimate/sample_set.h"

namespace estimate {

enum class BoundaryMethod { reflect, renormalize, linear };

struct Boundary {
    std::optional<double> lower, upper;  // in the values' units
    BoundaryMethod method = BoundaryMethod::reflect;

    bool declared() const { return lower || upper; }
    bool holds(double x) const { return !(lower && x < *lower) && !(upper && x > *upper); }
};

// The curves by type, in the order of the window's boxes.
enum CurveType { density, running_mean, running_spread, first_derivative, second_derivative };
inline constexpr int curve_types = 5;

struct Curves {
    std::vector<double> x;
    // By type; NaN where a curve is undefined (the mean and spread out of
    // reach or beyond a bound).
    std::array<std::vector<double>, curve_types> values;
    // Where the linear boundary kernel's density was negative, drawn as 0.
    std::vector<bool> clipped;
};

// A value's own kernel of the density at x under renormalize or linear, as a
// factor on its weight: phi(u) (alpha + beta u) / s, u = (X - x) / s, where
// alpha and beta depend on x alone (renormalize: 1 / m, 0; linear:
// a_2 / D, a_1 / D, D = a_0 a_2 - a_1^2); each with its first and second
// derivative in x. Without a bound, or under reflect, the factor is 1, 0.
// The density is the mean of these kernels (before linear's clip at 0).
struct KernelFactor {
    std::array<long double, 3> alpha{1, 0, 0}, beta{0, 0, 0};  // value, d/dx, d2/dx2
};
KernelFactor kernel_factor(const Boundary& boundary, double x, long double spread);

// The curves at each of the points, for a spread of at least narrowest_spread
// (else numerics::ActionError).
Curves evaluate(const SampleSet& set, double spread, const Boundary& boundary,
                std::span<const double> points, SumsPath path = SumsPath::chosen);

// The images under which a boundary's kernel sums are taken: its bounds
// under reflect, none otherwise.
Reflection reflection_of(const Boundary& boundary);

// The curves as evaluate gives them, from the kernel sums it would take
// (kernel_sums at this spread under reflection_of(boundary), one a point):
// for a caller that reads the same sums for more than the curves.
Curves curves_from_sums(const SampleSet& set, double spread, const Boundary& boundary,
                        std::span<const double> points, std::span<const PointSums> sums);

// The density and its derivatives at a point in the spread's units (f, s f',
// s^2 f''), as evaluate draws them but all three times the same positive
// factor of the point, the inverse of its nearest value's weight: their
// signs and ratios hold where the curves themselves underflow to 0 far from
// every value. All 0 beyond a bound and where the linear kernel's density is
// clipped.
struct LocalShape {
    double density = 0, slope = 0, curvature = 0;
};
std::vector<LocalShape> local_shapes(const SampleSet& set, double spread, const Boundary& boundary,
                                     std::span<const double> points);

// Where the curves are drawn unless a range is given: from 3 spreads below
// the smallest value to 3 above the largest, or from a declared bound; no
// further than the largest double either way.
std::pair<double, double> default_range(const SampleSet& set, double spread,
                                        const Boundary& boundary);

// count >= 2 points evenly spaced from `from` to `to`, both ends included.
std::vector<double> even_points(double from, double to, std::int64_t count);

// The spreads a user can set: from 1e-6 of the values' range to 10 times it,
// none narrower than narrowest_spread (for a sketch, 4 of its bins) and at
// most the largest double.
struct SpreadRange {
    double low, high;
    bool holds(double s) const { return s >= low && s <= high; }
};
SpreadRange spread_range(const SampleSet& set);

// Refuses, with numerics::ActionError, values too close together for any
// spread the sums take: 10 times their range narrower than narrowest_spread.
void require_spreads(const SampleSet& set);

// Refuses, with numerics::ActionError naming the curve and the spread, a
// curve asked for that the doubles cannot hold at this spread: one with a
// value past the largest double (the density and derivatives grow as 1/s,
// 1/s^2, 1/s^3 at narrow spreads, the running spread as s^2 at wide ones), or
// the running spread where s^2 is below the normal doubles.
void require_representable(const Curves& curves, double spread,
                           const std::array<bool, curve_types>& asked);

}  // namespace estimate
