#include "estimate/estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "data/number_text.h"
#include "estimate/sketch_sums.h"
#include "numerics/action_error.h"
#include "numerics/memory.h"
#include "numerics/montecarlo.h"
#include "numerics/parallel.h"

namespace estimate {

namespace {

constexpr long double kSqrt2Pi = 2.506628274631000502415765284811045253L;
constexpr long double kSqrt1_2 = 0.707106781186547524400844362104849039L;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
constexpr long double kLargest = std::numeric_limits<double>::max();

long double Phi(long double z) { return std::erfc(-z * kSqrt1_2) / 2; }
long double phi(long double z) { return std::isinf(z) ? 0 : std::exp(-z * z / 2) / kSqrt2Pi; }
// z^k phi(z), 0 at an infinite end.
long double power_phi(long double z, int k) {
    if (std::isinf(z)) return 0;
    return std::pow(z, k) * phi(z);
}

// A curve and its two derivatives with respect to x.
struct Jet {
    long double f = 0, d1 = 0, d2 = 0;
};

// The sums S_0 .. S_3 and the derivatives of S_0 and S_1 with respect to x,
// from d/dx (u^k w) = (u^(k+1) - k u^(k-1)) w / s.
struct SumJets {
    Jet s0, s1;
};

SumJets sum_jets(const long double (&S)[4], long double s) {
    return {{S[0], S[1] / s, (S[2] - S[0]) / (s * s)},
            {S[1], (S[2] - S[0]) / s, (S[3] - 3 * S[1]) / (s * s)}};
}

// f = g / m with their jets.
Jet quotient(const Jet& g, const Jet& m) {
    Jet f;
    f.f = g.f / m.f;
    f.d1 = (g.d1 - f.f * m.d1) / m.f;
    f.d2 = (g.d2 - 2 * f.d1 * m.d1 - f.f * m.d2) / m.f;
    return f;
}

Jet product(const Jet& a, const Jet& b) {
    return {a.f * b.f, a.d1 * b.f + a.f * b.d1, a.d2 * b.f + 2 * a.d1 * b.d1 + a.f * b.d2};
}

Jet sum(const Jet& a, const Jet& b) { return {a.f + b.f, a.d1 + b.d1, a.d2 + b.d2}; }

// The ends of the support in units of the spread from x, t = (x - bound) / s
// seen from the kernel: lo = (x - B) / s, hi = (x - A) / s; infinite where
// no bound is declared.
std::pair<long double, long double> kernel_ends(const Boundary& b, double x, long double s) {
    const long double lo = b.upper ? (x - static_cast<long double>(*b.upper)) / s : -kInfinity;
    const long double hi = b.lower ? (x - static_cast<long double>(*b.lower)) / s : kInfinity;
    return {lo, hi};
}

// a_k = integral of t^k phi(t) over [lo, hi] with its derivatives in x; the
// ends move with x at 1 / s, and d/dt (t^k phi) = (k t^(k-1) - t^(k+1)) phi.
Jet kernel_moment(int k, long double lo, long double hi, long double s) {
    Jet a;
    if (k == 0) a.f = Phi(hi) - Phi(lo);
    if (k == 1) a.f = phi(lo) - phi(hi);
    if (k == 2) a.f = Phi(hi) - Phi(lo) + power_phi(lo, 1) - power_phi(hi, 1);
    a.d1 = (power_phi(hi, k) - power_phi(lo, k)) / s;
    const auto slope = [k](long double z) {
        return (k > 0 ? k * power_phi(z, k - 1) : 0) - power_phi(z, k + 1);
    };
    a.d2 = (slope(hi) - slope(lo)) / (s * s);
    return a;
}

// The density and its derivatives times K = sqrt(2 pi) n s, by the boundary's method.
Jet scaled_density(const Boundary& b, const SumJets& S, double x, long double s) {
    if (!b.declared() || b.method == BoundaryMethod::reflect) return S.s0;
    const auto [lo, hi] = kernel_ends(b, x, s);
    if (b.method == BoundaryMethod::renormalize) {
        // m = Phi((B - x) / s) - Phi((A - x) / s) is a_0 seen from the kernel.
        return quotient(S.s0, kernel_moment(0, lo, hi, s));
    }
    const Jet a0 = kernel_moment(0, lo, hi, s), a1 = kernel_moment(1, lo, hi, s),
              a2 = kernel_moment(2, lo, hi, s);
    const Jet numerator = sum(product(a2, S.s0), product(a1, S.s1));
    const Jet a1_squared = product(a1, a1);
    const Jet determinant = sum(product(a0, a2), {-a1_squared.f, -a1_squared.d1, -a1_squared.d2});
    return quotient(numerator, determinant);
}

}  // namespace

Reflection reflection_of(const Boundary& boundary) {
    const bool reflect = boundary.declared() && boundary.method == BoundaryMethod::reflect;
    return reflect ? Reflection{boundary.lower, boundary.upper} : Reflection{};
}

KernelFactor kernel_factor(const Boundary& boundary, double x, long double spread) {
    KernelFactor k;
    if (!boundary.declared() || boundary.method == BoundaryMethod::reflect) return k;
    const auto [lo, hi] = kernel_ends(boundary, x, spread);
    const auto as_array = [](const Jet& j) { return std::array<long double, 3>{j.f, j.d1, j.d2}; };
    const Jet a0 = kernel_moment(0, lo, hi, spread);
    if (boundary.method == BoundaryMethod::renormalize) {
        k.alpha = as_array(quotient({1, 0, 0}, a0));
        return k;
    }
    const Jet a1 = kernel_moment(1, lo, hi, spread), a2 = kernel_moment(2, lo, hi, spread);
    const Jet a1_squared = product(a1, a1);
    const Jet determinant = sum(product(a0, a2), {-a1_squared.f, -a1_squared.d1, -a1_squared.d2});
    k.alpha = as_array(quotient(a2, determinant));
    k.beta = as_array(quotient(a1, determinant));
    return k;
}

Curves evaluate(const SampleSet& set, double spread, const Boundary& boundary,
                std::span<const double> points, SumsPath path) {
    numerics::require_memory(points.size(), 5 * sizeof(double) + 1);
    const std::vector<PointSums> sums =
        kernel_sums(set, spread, reflection_of(boundary), points, path);
    return curves_from_sums(set, spread, boundary, points, sums);
}

Curves curves_from_sums(const SampleSet& set, double spread, const Boundary& boundary,
                        std::span<const double> points, std::span<const PointSums> sums) {
    Curves c;
    c.x.assign(points.begin(), points.end());
    for (std::vector<double>& v : c.values)
        v.assign(points.size(), kNaN);
    c.clipped.assign(points.size(), false);
    const long double s = spread;
    const long double K = kSqrt2Pi * static_cast<long double>(set.size()) * s;
    numerics::for_each_share(
        static_cast<std::int64_t>(points.size()), 1, [&](std::int64_t begin, std::int64_t end) {
            for (auto j = static_cast<std::size_t>(begin); j < static_cast<std::size_t>(end); ++j) {
                const double x = points[j];
                if (!boundary.holds(x)) {
                    c.values[density][j] = c.values[first_derivative][j] =
                        c.values[second_derivative][j] = 0;
                    continue;
                }
                const PointSums& p = sums[j];
                // The nearest value's weight, factored out of the sums; in
                // extended precision where it would leave the doubles.
                const long double nearest = p.offset < 1400
                                                ? std::exp(-p.offset / 2)
                                                : std::exp(-static_cast<long double>(p.offset) / 2);
                const Jet f = scaled_density(boundary, sum_jets(p.s, s), x, s);
                const bool negative = f.f < 0;
                c.clipped[j] = negative;
                c.values[density][j] = negative ? 0 : nearest * f.f / K;
                c.values[first_derivative][j] = negative ? 0 : nearest * f.d1 / K;
                c.values[second_derivative][j] = negative ? 0 : nearest * f.d2 / K;
                if (nearest * p.s[0] < 1) continue;
                const long double mean = p.s[1] / p.s[0];
                c.values[running_mean][j] = s * mean;
                const long double variance = p.s[2] / p.s[0] - mean * mean;
                c.values[running_spread][j] = variance > 0 ? s * s * variance : 0;
            }
        });
    return c;
}

std::vector<LocalShape> local_shapes(const SampleSet& set, double spread, const Boundary& boundary,
                                     std::span<const double> points) {
    numerics::require_memory(points.size(), sizeof(LocalShape));
    const std::vector<PointSums> sums = kernel_sums(set, spread, reflection_of(boundary), points);
    std::vector<LocalShape> shapes(points.size());
    const long double s = spread;
    for (std::size_t j = 0; j < points.size(); ++j) {
        if (!boundary.holds(points[j])) continue;
        const Jet f = scaled_density(boundary, sum_jets(sums[j].s, s), points[j], s);
        if (f.f < 0) continue;
        shapes[j] = {static_cast<double>(f.f), static_cast<double>(f.d1 * s),
                     static_cast<double>(f.d2 * s * s)};
    }
    return shapes;
}

std::pair<double, double> default_range(const SampleSet& set, double spread,
                                        const Boundary& boundary) {
    // No further than the doubles reach: beyond them no point can be drawn.
    const long double below = std::max(set.smallest() - 3.0L * spread, -kLargest);
    const long double above = std::min(set.largest() + 3.0L * spread, kLargest);
    const double lo = boundary.lower ? *boundary.lower : static_cast<double>(below);
    const double hi = boundary.upper ? *boundary.upper : static_cast<double>(above);
    return {lo, hi};
}

std::vector<double> even_points(double from, double to, std::int64_t count) {
    numerics::require_memory(static_cast<std::uint64_t>(count), sizeof(double));
    std::vector<double> x(static_cast<std::size_t>(count));
    const long double step = (static_cast<long double>(to) - from) / (count - 1);
    for (std::int64_t i = 0; i < count; ++i)
        x[static_cast<std::size_t>(i)] = from + step * i;
    x.back() = to;
    return x;
}

SpreadRange spread_range(const SampleSet& set) {
    // Values that span more than the doubles do keep their range in extended
    // precision here; the widest spread is then the largest double.
    const long double extent = static_cast<long double>(set.largest()) - set.smallest();
    const long double range = std::isinf(static_cast<double>(extent)) ? extent : set.range();
    // A sketch's moments serve spreads from a few of its bins up.
    const double narrowest = set.sketch() ? set.sketch()->narrowest() : narrowest_spread;
    return {std::max(static_cast<double>(1e-6L * range), narrowest),
            static_cast<double>(std::min(10.0L * range, kLargest))};
}

void require_spreads(const SampleSet& set) {
    if (spread_range(set).high >= narrowest_spread) return;
    throw numerics::ActionError::beyond_doubles(
        "values within " + number_text::shortest(set.range()) +
        " of each other are too close together to estimate: 10 times their range is narrower "
        "than " +
        number_text::shortest(narrowest_spread) +
        ", the smallest normal double, which the sums need");
}

namespace {

std::string caption(int type) {
    return montecarlo::derived_functions[static_cast<std::size_t>(type)].caption;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& words) {
    std::string text = words.front();
    for (std::size_t k = 1; k < words.size(); ++k)
        text += (k + 1 < words.size() ? ", " : " and ") + words[k];
    return text;
}

// Why the curves asked for leave the doubles, if they do: the density and
// derivatives at narrow spreads, the running spread at wide ones.
std::optional<std::string> past_largest(const Curves& curves, const std::string& at,
                                        const std::array<bool, curve_types>& asked) {
    constexpr std::pair<CurveType, const char*> growing[] = {{density, "1/s"},
                                                             {running_spread, "s²"},
                                                             {first_derivative, "1/s²"},
                                                             {second_derivative, "1/s³"}};
    std::vector<std::string> past, powers;
    for (const auto& [type, power] : growing)
        if (asked[type] &&
            std::ranges::any_of(curves.values[type], [](double v) { return std::isinf(v); })) {
            past.push_back(caption(type));
            powers.push_back(power);
        }
    if (past.empty()) return std::nullopt;
    const bool one = past.size() == 1;
    return listed(past) + (one ? " passes" : " pass") + " the largest double" + at +
           (one ? ": its" : ": their") + " values grow as " + listed(powers);
}

}  // namespace

void require_representable(const Curves& curves, double spread,
                           const std::array<bool, curve_types>& asked) {
    const std::string at = " at spread " + number_text::shortest(spread);
    std::vector<std::string> why;
    if (const std::optional<std::string> past = past_largest(curves, at, asked))
        why.push_back(*past);
    const auto s = static_cast<long double>(spread);
    if (asked[running_spread] && s * s < std::numeric_limits<double>::min())
        why.push_back(caption(running_spread) + " falls below the normal doubles" + at +
                      ": its values scale as s², below " +
                      number_text::shortest(std::numeric_limits<double>::min()));
    if (why.empty()) return;
    throw numerics::ActionError::beyond_doubles(why.size() == 1 ? why[0] : why[0] + "; " + why[1]);
}

}  // namespace estimate
