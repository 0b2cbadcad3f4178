#include "estimate/variability.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "data/number_text.h"
#include "estimate/kernel_sums.h"
#include "numerics/action_error.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"

namespace estimate {

namespace {

using std::int64_t;
using Jet3 = std::array<long double, 3>;  // a coefficient and its two derivatives in x

constexpr long double kSqrt2Pi = 2.506628274631000502415765284811045253L;
constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;
constexpr long double kSqrt2 = 1.414213562373095048801688724209698079L;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The highest power of u whose squared-kernel sum a curve may need: the
// linear boundary kernel's second derivative is a cubic in u times phi.
constexpr int top_power = 6;
// A term exp(-t) below exp(-negligible) of the peak is left out: 1e-39.
constexpr long double negligible = 90;

// A value's kernel of a curve at x as phi(u) P(u) / s: P's coefficients by
// power of u, each a jet in x.
using Polynomial = std::vector<Jet3>;

// The polynomial of the next derivative in x: with u = (X - x) / s,
// d/dx [phi(u) P] = phi(u) [(u P - dP/du) / s + dP/dx]. Its coefficients
// carry their first derivative on (the second is not needed past f'').
Polynomial derivative(const Polynomial& p, long double s) {
    Polynomial d(p.size() + 1, Jet3{0, 0, 0});
    for (std::size_t k = 0; k < p.size(); ++k) {
        for (int j = 0; j < 2; ++j) {
            d[k + 1][j] += p[k][j] / s;
            if (k > 0) d[k - 1][j] -= static_cast<long double>(k) * p[k][j] / s;
            d[k][j] += p[k][j + 1];
        }
    }
    return d;
}

// The kernels' squares at one point, as sums over points m (where the
// squared kernels centre) of weight[r][k] T_k(m), T_k(m) = sum_i v^k
// exp(-v^2), v = (X_i - m) / s; times 1 / (2 pi s^2) that is sum_i g_i^(r)^2.
struct Term {
    std::size_t at = 0;  // index of m among the centres
    std::array<std::array<long double, top_power + 1>, 3> weight{};
};

// x's own images, from which the values' mirrors are seen: a value's kernel
// under reflect is the sum over them of phi((X - x_j) / s), its r-th
// derivative in x that of He_r((X - x_j) / s) phi / s^r times sign^r.
struct XImage {
    long double at;
    int sign;
};

std::vector<XImage> x_images(const SampleSet& set, const Boundary& b, double x, long double s) {
    std::vector<XImage> images{{x, 1}};
    if (!b.declared() || b.method != BoundaryMethod::reflect) return images;
    if (!(b.lower && b.upper)) {
        images.push_back({2.0L * (b.lower ? *b.lower : *b.upper) - x, -1});
        return images;
    }
    // Both: x + 2kL and 2A - x + 2kL, as far as some value is in reach.
    const long double reach =
        s * std::sqrt(2 * (std::log(static_cast<long double>(set.size())) + negligible));
    const long double lo = set.smallest() - reach, hi = set.largest() + reach;
    const long double period = 2 * (static_cast<long double>(*b.upper) - *b.lower);
    for (const XImage start : {XImage{x, 1}, XImage{2.0L * *b.lower - x, -1}})
        for (long double k = std::ceil((lo - start.at) / period); start.at + k * period <= hi; ++k)
            if (!(k == 0 && start.sign == 1)) images.push_back({start.at + k * period, start.sign});
    return images;
}

// He_r(v + D) He_r(v - D) as a polynomial in v: 1; v^2 - D^2;
// v^4 - 2 (D^2 + 1) v^2 + (D^2 - 1)^2.
std::array<std::array<long double, 3>, 3> hermite_pair(long double d) {
    const long double q = d * d;
    return {{{1, 0, 0}, {-q, 1, 0}, {(q - 1) * (q - 1), -2 * (q + 1), 1}}};
}

// The terms of one point, where centres holds the points m met so far.
std::vector<Term> terms_at(const SampleSet& set, const Boundary& b, double x, long double s,
                           int top, std::map<double, std::size_t>& centres_of,
                           std::vector<double>& centres) {
    const auto centre = [&](long double m) {
        const auto [it, fresh] = centres_of.try_emplace(static_cast<double>(m), centres.size());
        if (fresh) centres.push_back(static_cast<double>(m));
        return it->second;
    };
    std::vector<Term> terms;
    if (b.declared() && b.method != BoundaryMethod::reflect) {
        const KernelFactor f = kernel_factor(b, x, s);
        Polynomial p{f.alpha, f.beta};
        Term t{centre(x), {}};
        for (int r = 0; r <= top; ++r) {
            for (std::size_t i = 0; i < p.size(); ++i)
                for (std::size_t j = 0; j < p.size(); ++j)
                    t.weight[r][i + j] += p[i][0] * p[j][0];
            p = derivative(p, s);
        }
        terms.push_back(t);
        return terms;
    }
    const std::vector<XImage> images = x_images(set, b, x, s);
    for (std::size_t j = 0; j < images.size(); ++j)
        for (std::size_t k = j; k < images.size(); ++k) {
            const long double d = (images[k].at - images[j].at) / (2 * s);
            if (d * d > negligible) continue;
            const long double pair = (j == k ? 1 : 2) * std::exp(-d * d);
            const int sign = images[j].sign * images[k].sign;
            Term t{centre(images[j].at + d * s), {}};
            const auto h = hermite_pair(d);
            long double scale = pair;
            for (int r = 0; r <= top; ++r) {
                for (int i = 0; i < 3; ++i)
                    t.weight[r][2 * i] = scale * h[r][i];
                scale *= sign / (s * s);
            }
            terms.push_back(t);
        }
    return terms;
}

using Powers = std::array<long double, top_power + 1>;

// T_k at one centre, value by value over the values within reach.
Powers direct_powers(std::span<const double> values, long double m, long double s,
                     long double reach, int first, int last) {
    const auto lo = std::lower_bound(values.begin(), values.end(), static_cast<double>(m - reach));
    const auto hi = std::upper_bound(lo, values.end(), static_cast<double>(m + reach));
    Powers sum{};
    for (auto it = lo; it != hi; ++it) {
        const long double v = (*it - m) / s;
        long double term = std::exp(-v * v) * std::pow(v, first);
        for (int k = first; k <= last; ++k, term *= v)
            sum[static_cast<std::size_t>(k)] += term;
    }
    return sum;
}

// Terms of the Hermite series a bin's powers take: with |eps| <= 1/4 the
// next, He_17(v) eps^17 / 17!, is below 1e-17 of the peak weight for the
// |v| where it weighs; the moments reach eps^22, so powers up to u^6 have
// all they need.
constexpr int power_series_terms = moment_count - top_power;

// T_k at one centre from a row of bins at most s' / 2 wide, s' = s / sqrt 2:
// a value c + e of a bin adds u'^k exp(-u'^2 / 2), u' = V + eps (V its
// centre's distance, eps = e / s'), and exp(-(V + eps)^2 / 2) =
// exp(-V^2 / 2) sum_j He_j(V) (-eps)^j / j!, so the bin adds its moments
// of eps^(i + j) times binomial(k, i) V^(k - i) He_j(V) (-1)^j / j!. T_k is
// that sum S'_k over 2^(k / 2).
Powers binned_powers(const BinRow& row, long double m, long double s, long double reach, int first,
                     int last) {
    static constexpr auto inverse_factorials = [] {
        std::array<double, power_series_terms> f{};
        double inverse = 1;
        for (int j = 0; j < power_series_terms; ++j) {
            f[static_cast<std::size_t>(j)] = inverse;
            inverse /= j + 1;
        }
        return f;
    }();
    const long double narrow = s / kSqrt2;
    // (width / s')^p, by which a bin's moments of eps^p in its width become
    // those in units of s'.
    std::array<double, moment_count> ratio_power{};
    ratio_power[0] = 1;
    for (std::size_t p = 1; p < moment_count; ++p)
        ratio_power[p] = ratio_power[p - 1] * static_cast<double>(row.width() / narrow);
    const int64_t from = row.bin_of(static_cast<double>(m - reach)),
                  to = row.bin_of(static_cast<double>(m + reach));
    Powers sum{};
    for (int64_t b = from; b <= to; ++b) {
        const Moments& moments = row.bins[static_cast<std::size_t>(b)];
        if (moments[0] == 0) continue;
        const double v = static_cast<double>((row.centre(b) - m) / narrow);
        // a_i = (w/s')^i sum_j He_j(v) (-1)^j / j! (w/s')^j m_(i + j).
        std::array<double, power_series_terms> t{};
        double previous = 0, hermite = 1;
        for (int j = 0; j < power_series_terms; ++j) {
            const auto at = static_cast<std::size_t>(j);
            t[at] = (j % 2 ? -hermite : hermite) * inverse_factorials[at] * ratio_power[at];
            const double next = v * hermite - j * previous;
            previous = hermite;
            hermite = next;
        }
        std::array<double, top_power + 1> a{};
        for (int i = 0; i <= last; ++i) {
            double total = 0;
            for (int j = 0; j < power_series_terms; ++j)
                total += t[static_cast<std::size_t>(j)] * moments[static_cast<std::size_t>(i + j)];
            a[static_cast<std::size_t>(i)] = total * ratio_power[static_cast<std::size_t>(i)];
        }
        std::array<double, top_power + 1> v_power{1};
        for (std::size_t k = 1; k <= top_power; ++k)
            v_power[k] = v_power[k - 1] * v;
        const double weight = std::exp(-v * v / 2);
        for (int k = first; k <= last; ++k) {
            double binomial = 1, term = 0;
            for (int i = 0; i <= k; ++i) {
                term += binomial * v_power[static_cast<std::size_t>(k - i)] *
                        a[static_cast<std::size_t>(i)];
                binomial = binomial * (k - i) / (i + 1);
            }
            sum[static_cast<std::size_t>(k)] += weight * term;
        }
    }
    for (int k = first; k <= last; ++k)
        sum[static_cast<std::size_t>(k)] /= std::pow(kSqrt2, static_cast<long double>(k));
    return sum;
}

// T_k at each centre for k = first .. last (every term above
// exp(-negligible) / n of the peak): from the set's bins where a row is
// fine enough for s / sqrt 2, else value by value.
std::vector<Powers> high_powers(const SampleSet& set, long double s,
                                std::span<const double> centres, int first, int last) {
    std::vector<Powers> t(centres.size());
    const std::span<const double> values = set.values();
    const long double reach =
        s * std::sqrt(std::log(static_cast<long double>(set.size())) + negligible);
    const BinRow* row = set.level_for(static_cast<double>(s / kSqrt2));
    numerics::for_each_share(
        static_cast<int64_t>(centres.size()), 1, [&](int64_t begin, int64_t end) {
            for (auto c = static_cast<std::size_t>(begin); c < static_cast<std::size_t>(end); ++c)
                t[c] = row ? binned_powers(*row, centres[c], s, reach, first, last)
                           : direct_powers(values, centres[c], s, reach, first, last);
        });
    return t;
}

// The highest power of u the asked curves' squares need.
int needed_power(const Boundary& b, int top) {
    const bool linear = b.declared() && b.method == BoundaryMethod::linear;
    return 2 * top + (linear ? 2 : 0);
}

constexpr std::array<CurveType, 3> kernel_curves = {density, first_derivative, second_derivative};

std::string range_text(int lo, int hi) { return std::to_string(lo) + " to " + std::to_string(hi); }

// The means and standard errors from the kernel sums at the spread (`sums`,
// one a point, as kernel_sums takes them under the boundary's reflection):
// only the sums of squares at s / sqrt 2 are taken here.
MeansAndErrors errors_from_sums(const SampleSet& set, double spread, const Boundary& boundary,
                                std::span<const double> points,
                                const std::array<bool, curve_types>& asked,
                                std::span<const PointSums> sums) {
    int top = -1;
    for (int r = 0; r < 3; ++r)
        if (asked[kernel_curves[static_cast<std::size_t>(r)]]) top = r;
    const bool reflect = boundary.declared() && boundary.method == BoundaryMethod::reflect;
    const long double s = spread, n = static_cast<long double>(set.size());
    MeansAndErrors out;
    out.errors.ess.resize(points.size());
    for (std::size_t j = 0; j < points.size(); ++j)
        out.errors.ess[j] = static_cast<double>(
            std::exp(-static_cast<long double>(sums[j].offset) / 2) * sums[j].s[0]);
    if (top < 0) return out;

    // Where each point's squared kernels centre, and the sums there.
    std::map<double, std::size_t> centres_of;
    std::vector<double> centres;
    std::vector<std::vector<Term>> terms(points.size());
    for (std::size_t j = 0; j < points.size(); ++j)
        if (boundary.holds(points[j]) && out.errors.ess[j] >= fewest_in_reach)
            terms[j] = terms_at(set, boundary, points[j], s, top, centres_of, centres);
    const long double narrow = s / kSqrt2;
    const std::vector<PointSums> squares =
        kernel_sums(set, static_cast<double>(narrow), Reflection{}, centres);
    const int power = needed_power(boundary, top);
    const std::vector<Powers> high =
        power > 3 ? high_powers(set, s, centres, 4, power) : std::vector<Powers>();
    // T_k = S'_k / 2^(k/2) at spread s / sqrt 2.
    const auto T = [&](std::size_t c, int k) -> long double {
        if (k > 3) return high[c][static_cast<std::size_t>(k)];
        const PointSums& p = squares[c];
        return std::exp(-static_cast<long double>(p.offset) / 2) * p.s[k] /
               std::pow(kSqrt2, static_cast<long double>(k));
    };

    for (int r = 0; r <= top; ++r) {
        const CurveType type = kernel_curves[static_cast<std::size_t>(r)];
        if (!asked[type]) continue;
        out.errors.se[type].assign(points.size(), kNaN);
        out.values[type].assign(points.size(), 0);
    }
    const long double K = kSqrt2Pi * n * s;
    numerics::for_each_share(
        static_cast<int64_t>(points.size()), 1, [&](int64_t begin, int64_t end) {
            for (auto j = static_cast<std::size_t>(begin); j < static_cast<std::size_t>(end); ++j) {
                const double x = points[j];
                if (!boundary.holds(x)) {
                    for (int r = 0; r <= top; ++r) {
                        const CurveType type = kernel_curves[static_cast<std::size_t>(r)];
                        if (asked[type]) out.errors.se[type][j] = 0;
                    }
                    continue;
                }
                const long double nearest = std::exp(-static_cast<long double>(sums[j].offset) / 2);
                long double S[4];
                for (int k = 0; k < 4; ++k)
                    S[k] = nearest * sums[j].s[k];
                // The means: f, f', f'' as the kernels' polynomials give them.
                std::array<long double, 3> mean{S[0] / K, S[1] / (K * s),
                                                (S[2] - S[0]) / (K * s * s)};
                if (boundary.declared() && !reflect) {
                    const KernelFactor f = kernel_factor(boundary, x, s);
                    Polynomial p{f.alpha, f.beta};
                    for (int r = 0; r <= top; ++r) {
                        long double m = 0;
                        for (std::size_t k = 0; k < p.size() && k < 4; ++k)
                            m += p[k][0] * S[k];
                        mean[static_cast<std::size_t>(r)] = m / K;
                        p = derivative(p, s);
                    }
                }
                for (int r = 0; r <= top; ++r) {
                    const CurveType type = kernel_curves[static_cast<std::size_t>(r)];
                    if (!asked[type]) continue;
                    out.values[type][j] = static_cast<double>(mean[static_cast<std::size_t>(r)]);
                    if (out.errors.ess[j] < fewest_in_reach) continue;
                    long double squares_sum = 0;
                    for (const Term& t : terms[j])
                        for (int k = 0; k <= power; ++k)
                            if (t.weight[r][k] != 0) squares_sum += t.weight[r][k] * T(t.at, k);
                    const long double second = squares_sum / (kTwoPi * s * s) / n;
                    const long double m = mean[static_cast<std::size_t>(r)];
                    const long double variance = (second - m * m) / n;
                    out.errors.se[type][j] =
                        static_cast<double>(std::sqrt(std::max(variance, 0.0L)));
                }
            }
        });
    return out;
}

// The doubles a point's means and errors hold, with its sums.
constexpr std::size_t errors_bytes = 8 * sizeof(double);

}  // namespace

MeansAndErrors means_and_errors(const SampleSet& set, double spread, const Boundary& boundary,
                                std::span<const double> points,
                                const std::array<bool, curve_types>& asked) {
    numerics::require_memory(points.size(), errors_bytes);
    const std::vector<PointSums> sums = kernel_sums(set, spread, reflection_of(boundary), points);
    return errors_from_sums(set, spread, boundary, points, asked, sums);
}

StandardErrors standard_errors(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points,
                               const std::array<bool, curve_types>& asked) {
    return means_and_errors(set, spread, boundary, points, asked).errors;
}

CurvesAndErrors curves_and_errors(const SampleSet& set, double spread, const Boundary& boundary,
                                  std::span<const double> points,
                                  const std::array<bool, curve_types>& asked) {
    // The curves' five doubles and clip mark a point beside the errors'.
    numerics::require_memory(points.size(), errors_bytes + 5 * sizeof(double) + 1);
    const std::vector<PointSums> sums = kernel_sums(set, spread, reflection_of(boundary), points);
    return {curves_from_sums(set, spread, boundary, points, sums),
            errors_from_sums(set, spread, boundary, points, asked, sums).errors};
}

double normal_quantile(double p) {
    if (!(p > 0 && p < 1)) return kNaN;
    if (p > 0.5) return -normal_quantile(1 - p);  // 1 - p is exact for p >= 1/2
    // Acklam's approximation, within 1.15e-9 relative.
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                                   -2.759285104469687e+02, 1.383577518672690e+02,
                                   -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                                   -1.556989798598866e+02, 6.680131188771972e+01,
                                   -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                                   -2.400758277161838e+00, -2.549732539343734e+00,
                                   4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                                   2.445134137142996e+00, 3.754408661907416e+00};
    long double x;
    if (p < 0.02425) {
        const long double q = std::sqrt(-2 * std::log(static_cast<long double>(p)));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else {
        const long double q = p - 0.5L, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    // Halley's step on Phi(x) - p, Phi from the extended erfc (accurate in
    // the tail, where p is small).
    const long double e = std::erfc(-x / kSqrt2) / 2 - p;
    const long double u = e * kSqrt2Pi * std::exp(x * x / 2);
    x -= u / (1 + x * u / 2);
    return static_cast<double>(x);
}

void require_level(double level) {
    if (level > 0 && level < 1) return;
    throw numerics::ActionError::out_of_range("the level " + number_text::shortest(level) +
                                              " is outside (0, 1): it must lie strictly between "
                                              "0 and 1");
}

double pointwise_multiplier(double level) {
    require_level(level);
    return -normal_quantile((1 - level) / 2);
}

void require_resamples(int resamples) {
    if (resamples >= fewest_resamples && resamples <= most_resamples) return;
    throw numerics::ActionError::out_of_range("the count of resamples " +
                                              std::to_string(resamples) + " is outside " +
                                              range_text(fewest_resamples, most_resamples));
}

namespace {

// What a resample draws: positions with their counts among the values.
struct Atoms {
    std::vector<long double> at;
    std::vector<int64_t> count;
};

// The distinct values, or (grouped) the values' means in bins of a power of
// two at most spread / 8 wide.
Atoms make_atoms(std::span<const double> values, double spread, bool exact) {
    Atoms atoms;
    const double width = std::ldexp(1.0, std::ilogb(spread / 8));
    const long double origin = values.front();
    const auto group = [&](double v) {
        return exact ? static_cast<long double>(v) : std::floor((v - origin) / width);
    };
    for (std::size_t i = 0; i < values.size();) {
        const long double g = group(values[i]);
        long double total = 0;
        std::size_t k = i;
        for (; k < values.size() && group(values[k]) == g; ++k)
            total += values[k];
        atoms.at.push_back(total / static_cast<long double>(k - i));
        atoms.count.push_back(static_cast<int64_t>(k - i));
        i = k;
    }
    return atoms;
}

// Each banded point's density kernels of the atoms in reach, over n: row j
// holds entries [begin[j], begin[j + 1]) of (atom, weight).
struct KernelRows {
    std::vector<std::size_t> begin{0};
    std::vector<std::uint32_t> atom;  // index among the atoms drawn
    std::vector<double> weight;
};

// Mixes a number into a generator's start, so that neighbouring resamples
// draw unrelated streams (SplitMix64's finaliser).
std::uint64_t mixed(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

double simultaneous_multiplier(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points, double level, int resamples,
                               std::uint64_t random_start, numerics::Progress* progress) {
    return simultaneous_multiplier(set, spread, boundary, points, level, resamples, random_start,
                                   progress, set.size() <= exact_band_resampling_up_to);
}

double simultaneous_multiplier(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points, double level, int resamples,
                               std::uint64_t random_start, numerics::Progress* progress,
                               bool exact) {
    require_level(level);
    require_resamples(resamples);
    std::array<bool, curve_types> asked{};
    asked[density] = true;
    const StandardErrors errors = standard_errors(set, spread, boundary, points, asked);
    std::vector<std::size_t> banded;
    for (std::size_t j = 0; j < points.size(); ++j) {
        const double se = errors.se[density][j];
        if (boundary.holds(points[j]) && errors.ess[j] >= fewest_in_reach && se > 0 &&
            std::isfinite(se))
            banded.push_back(j);
    }
    if (banded.empty()) return kNaN;

    const Atoms atoms = make_atoms(set.values(), spread, exact);
    const long double s = spread, n = static_cast<long double>(set.size());
    const long double reach = s * std::sqrt(2 * std::log(n) + 75);
    // The atoms some point reaches, in order; the others are drawn as one.
    std::vector<std::uint32_t> drawn_index(atoms.at.size(), UINT32_MAX);
    std::vector<std::size_t> drawn;
    KernelRows rows;
    for (const std::size_t j : banded) {
        const double x = points[j];
        const KernelFactor f = kernel_factor(boundary, x, s);
        std::map<std::size_t, long double> row;
        for (const XImage& image : x_images(set, boundary, x, s)) {
            const auto lo = std::lower_bound(atoms.at.begin(), atoms.at.end(), image.at - reach);
            const auto hi = std::upper_bound(lo, atoms.at.end(), image.at + reach);
            for (auto it = lo; it != hi; ++it) {
                const long double u = (*it - image.at) / s;
                row[static_cast<std::size_t>(it - atoms.at.begin())] +=
                    std::exp(-u * u / 2) * (f.alpha[0] + f.beta[0] * u) / (kSqrt2Pi * s * n);
            }
        }
        for (const auto& [a, w] : row) {
            if (drawn_index[a] == UINT32_MAX) {
                drawn_index[a] = static_cast<std::uint32_t>(drawn.size());
                drawn.push_back(a);
            }
            rows.atom.push_back(drawn_index[a]);
            rows.weight.push_back(static_cast<double>(w / errors.se[density][j]));
        }
        rows.begin.push_back(rows.atom.size());
    }
    std::vector<int64_t> counts(drawn.size());
    for (std::size_t d = 0; d < drawn.size(); ++d)
        counts[d] = atoms.count[drawn[d]];

    if (progress) progress->total.fetch_add(resamples, std::memory_order_relaxed);
    std::vector<double> largest(static_cast<std::size_t>(resamples));
    numerics::for_each_share(resamples, 1, [&](int64_t begin, int64_t end) {
        std::vector<double> change(drawn.size());
        for (int64_t b = begin; b < end; ++b) {
            std::mt19937_64 generator(mixed(random_start ^ mixed(static_cast<std::uint64_t>(b))));
            // A multinomial draw of n over the atoms, one binomial at a time.
            int64_t left = set.size(), mass = set.size();
            for (std::size_t d = 0; d < drawn.size(); ++d) {
                int64_t c = 0;
                if (left > 0 && counts[d] > 0) {
                    const double p = static_cast<double>(counts[d]) / static_cast<double>(mass);
                    c = p >= 1 ? left : std::binomial_distribution<int64_t>(left, p)(generator);
                }
                change[d] = static_cast<double>(c - counts[d]);
                left -= c;
                mass -= counts[d];
            }
            double most = 0;
            for (std::size_t j = 0; j + 1 < rows.begin.size(); ++j) {
                double diff = 0;
                for (std::size_t e = rows.begin[j]; e < rows.begin[j + 1]; ++e)
                    diff += rows.weight[e] * change[rows.atom[e]];
                most = std::max(most, std::fabs(diff));
            }
            largest[static_cast<std::size_t>(b)] = most;
            numerics::step_done(progress);
        }
    });
    const auto k = static_cast<std::size_t>(
        std::max(1.0L, std::ceil(static_cast<long double>(level) * resamples)) - 1);
    std::nth_element(largest.begin(), largest.begin() + static_cast<std::ptrdiff_t>(k),
                     largest.end());
    return largest[k];
}

}  // namespace estimate
