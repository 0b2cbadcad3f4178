#include "estimate/cumulative.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "data/number_text.h"
#include "numerics/action_error.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"

namespace estimate {

namespace {

constexpr long double kSqrt1_2 = 0.707106781186547524400844362104849039L;
// Beyond this many spreads a term is 0 or 1 within Phi(-10) < 7.7e-24.
constexpr long double kReach = 10;
// Terms added in extended precision before their block joins the total, so
// that 10^8 terms lose no more than a few units of 1e-14.
constexpr int kBlock = 256;

long double Phi(long double z) { return std::erfc(-z * kSqrt1_2) / 2; }

// Phi(hi) - Phi(lo), lo <= hi, from the tail nearer to both, so that two
// values near 1 do not cancel.
long double mass(long double lo, long double hi) {
    if (lo > 0) return (std::erfc(lo * kSqrt1_2) - std::erfc(hi * kSqrt1_2)) / 2;
    return Phi(hi) - Phi(lo);
}

// The images of a value under reflection at both bounds, period 2L: X + 2kL
// and 2A - X + 2kL for every k whose images come within reach of [A, B].
template <class Visit>
void images_between(long double X, long double A, long double B, long double s, long double reach,
                    Visit&& visit) {
    const long double L = B - A;
    const auto k_most = static_cast<std::int64_t>(std::ceil(reach * s / (2 * L))) + 1;
    for (std::int64_t k = -k_most; k <= k_most; ++k) {
        visit(X + 2 * k * L);
        visit(2 * A - X + 2 * k * L);
    }
}

// One value's share of F(x) times n: the mass of its kernel, and its
// images', that lies between the lower end of the support and x.
long double term(long double X, long double x, long double s, const Boundary& b) {
    const long double A = b.lower ? static_cast<long double>(*b.lower) : -INFINITY;
    const auto between = [&](long double Y) {
        return b.lower ? mass((A - Y) / s, (x - Y) / s) : Phi((x - Y) / s);
    };
    if (!b.declared()) return Phi((x - X) / s);
    if (b.lower && b.upper) {
        long double t = 0;
        images_between(X, A, *b.upper, s, kReach, [&](long double Y) { t += between(Y); });
        return t;
    }
    const long double mirror = b.lower ? 2 * A - X : 2 * static_cast<long double>(*b.upper) - X;
    return between(X) + between(mirror);
}

long double at_point(std::span<const double> values, long double s, const Boundary& b, double x) {
    if (b.lower && x < *b.lower) return 0;
    if (b.upper && x > *b.upper) return 1;
    const long double reach = kReach * s;
    const auto first = std::lower_bound(values.begin(), values.end(), x - reach,
                                        [](double v, long double t) { return v < t; });
    const auto last = std::upper_bound(values.begin(), values.end(), x + reach,
                                       [](long double t, double v) { return t < v; });
    long double total = static_cast<long double>(first - values.begin()), block = 0;
    int in_block = 0;
    for (auto at = first; at != last;) {
        // A run of equal values (a rounded value, a point mass) is one term.
        const auto run_end = std::upper_bound(at, last, *at);
        block += static_cast<long double>(run_end - at) * term(*at, x, s, b);
        at = run_end;
        if (++in_block == kBlock) total += block, block = 0, in_block = 0;
    }
    total += block;
    return std::clamp(total / static_cast<long double>(values.size()), 0.0L, 1.0L);
}

// Beyond this many spreads a kernel's weight is below exp(-800), 0 in doubles.
constexpr long double kKernelReach = 40;

long double kernel_at(long double X, long double x, long double s, const Boundary& b) {
    const auto weight = [&](long double Y) {
        const long double u = (x - Y) / s;
        return std::exp(-u * u / 2);
    };
    if (!b.declared()) return weight(X);
    if (b.lower && b.upper) {
        long double w = 0;
        images_between(X, *b.lower, *b.upper, s, kKernelReach,
                       [&](long double Y) { w += weight(Y); });
        return w;
    }
    return weight(X) + weight(2 * static_cast<long double>(b.lower ? *b.lower : *b.upper) - X);
}

// How many terms F at the points takes: the values within reach of each,
// each with its images under reflect.
double terms_at(std::span<const double> values, long double s, const Boundary& b,
                std::span<const double> points) {
    const long double reach = kReach * s;
    double images = 1;
    if (b.lower && b.upper)
        images = 2 * (2 * std::ceil(static_cast<double>(reach / (2 * (*b.upper - *b.lower)))) + 3);
    else if (b.declared())
        images = 2;
    double terms = 0;
    for (const double x : points) {
        const auto first = std::lower_bound(values.begin(), values.end(), x - reach,
                                            [](double v, long double t) { return v < t; });
        const auto last = std::upper_bound(first, values.end(), x + reach,
                                           [](long double t, double v) { return t < v; });
        terms += static_cast<double>(last - first) * images;
    }
    return terms;
}

}  // namespace

void require_cumulative(const Boundary& boundary) {
    if (!boundary.declared() || boundary.method == BoundaryMethod::reflect) return;
    throw numerics::ActionError::not_offered(
        std::string("the cumulative distribution is given without a boundary or reflected at "
                    "the bounds; ") +
        (boundary.method == BoundaryMethod::renormalize ? "a renormalized density"
                                                        : "the linear boundary kernel") +
        " has no sum of normal distributions to give it exactly");
}

std::vector<double> cumulative(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points) {
    require_cumulative(boundary);
    const double terms = terms_at(set.values(), spread, boundary, points);
    if (terms > kMostCumulativeTerms)
        throw numerics::ActionError::not_offered(
            "the cumulative distribution is summed value by value: here it would take " +
            number_text::shortest(terms) + " terms, more than " +
            number_text::shortest(kMostCumulativeTerms) +
            "; take a narrower range or spread, or fewer values");
    numerics::require_memory(points.size(), sizeof(double));
    std::vector<double> F(points.size());
    numerics::for_each_share(
        static_cast<std::int64_t>(points.size()), 1, [&](std::int64_t begin, std::int64_t end) {
            for (auto j = static_cast<std::size_t>(begin); j < static_cast<std::size_t>(end); ++j)
                F[j] = static_cast<double>(at_point(set.values(), spread, boundary, points[j]));
        });
    return F;
}

std::vector<std::vector<double>> kernels(const SampleSet& set, double spread,
                                         const Boundary& boundary, std::span<const double> points) {
    if (set.size() > kMostKernels)
        throw numerics::ActionError::not_offered("the kernels are drawn for up to " +
                                                 std::to_string(kMostKernels) + " samples, not " +
                                                 std::to_string(set.size()));
    if (boundary.declared() && boundary.method != BoundaryMethod::reflect)
        throw numerics::ActionError::not_offered(
            "the kernels add up to the density without a boundary or reflected at the bounds, "
            "not renormalized or with the linear boundary kernel");
    const long double s = spread;
    const long double scale =
        2.506628274631000502415765284811045253L * s * static_cast<long double>(set.size());
    std::vector<std::vector<double>> k(set.values().size(), std::vector<double>(points.size()));
    for (std::size_t i = 0; i < k.size(); ++i)
        for (std::size_t j = 0; j < points.size(); ++j)
            k[i][j] = boundary.holds(points[j])
                          ? static_cast<double>(kernel_at(set.values()[i], points[j], s, boundary) /
                                                scale)
                          : 0.0;
    return k;
}

std::optional<double> quantile(const SampleSet& set, double spread, const Boundary& boundary,
                               double p, double lo, double hi) {
    require_cumulative(boundary);
    const auto F = [&](double x) { return at_point(set.values(), spread, boundary, x); };
    if (!(F(lo) < p) || !(F(hi) >= p)) return std::nullopt;
    // F(lo) < p <= F(hi) holds throughout; the midpoint of two neighbouring
    // doubles is one of them, which ends it.
    for (;;) {
        const auto mid = static_cast<double>((static_cast<long double>(lo) + hi) / 2);
        if (mid == lo || mid == hi) return hi;
        (F(mid) < p ? lo : hi) = mid;
    }
}

}  // namespace estimate
