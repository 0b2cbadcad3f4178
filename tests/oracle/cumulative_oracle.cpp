#include "oracle/cumulative_oracle.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>
#include <thread>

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

long double reflected_at(const EstimateCase& c, double x) {
    if (c.lower && x < *c.lower) return 0;
    if (c.upper && x > *c.upper) return 1;
    long double total = 0;
    for (double X : c.values)
        total += one_sample(c, x, X);
    return total / static_cast<long double>(c.values.size());
}

// Gauss-Kronrod 7-15 on [-1, 1]: the Kronrod nodes from the outermost in,
// then the centre; the Gauss weights of the odd ones and the centre.
constexpr long double kronrod_x[8] = {
    0.991455371120812639206854697526329L, 0.949107912342758524526189684047851L,
    0.864864423359769072789712788640926L, 0.741531185599394439863864773280788L,
    0.586087235467691130294144845693013L, 0.405845151377397166906606412076961L,
    0.207784955007898467600689403773245L, 0.0L};
constexpr long double kronrod_w[8] = {
    0.022935322010529224963732008058970L, 0.063092092629978553290700663189204L,
    0.104790010322250183839876322541518L, 0.140653259715525918745189590510238L,
    0.169004726639267902826583426598550L, 0.190350578064785409913256402421014L,
    0.204432940075298892414161999234649L, 0.209482141084727828012999174891714L};
constexpr long double gauss_w[4] = {
    0.129484966168869693270611432679082L, 0.279705391489276667901467771423780L,
    0.381830050505118944950369775488975L, 0.417959183673469387755102040816327L};

// The density as the estimate oracle gives it, 0 where clipped.
long double density_at(const EstimateCase& c, long double x) {
    return estimate_at(c, std::vector{static_cast<double>(x)})[0].density;
}

// The integral of the density over [a, b], halved until Kronrod and Gauss
// agree within `tolerance` per unit of length; one where the linear density
// is clipped at some nodes and not at others is halved down to the depth
// allowed, which leaves the kink's error far below a double's rounding.
long double adaptive(const EstimateCase& c, long double a, long double b, long double tolerance,
                     int depth) {
    const long double mid = (a + b) / 2, half = (b - a) / 2;
    std::vector<double> x;
    for (int k = 0; k < 7; ++k) {
        x.push_back(static_cast<double>(mid - half * kronrod_x[k]));
        x.push_back(static_cast<double>(mid + half * kronrod_x[k]));
    }
    x.push_back(static_cast<double>(mid));
    // The ends too, which the rule leaves out: a kink between them and the
    // outermost nodes is seen.
    x.push_back(static_cast<double>(a));
    x.push_back(static_cast<double>(b));
    const std::vector<EstimatePoint> f = estimate_at(c, x);
    long double kronrod = kronrod_w[7] * f[14].density, gauss = gauss_w[3] * f[14].density;
    for (int k = 0; k < 7; ++k) {
        const long double pair = f[2 * k].density + f[2 * k + 1].density;
        kronrod += kronrod_w[k] * pair;
        if (k % 2) gauss += gauss_w[k / 2] * pair;
    }
    kronrod *= half;
    gauss *= half;
    // A span that meets the clip's kink, or more than half a spread wide,
    // may agree with itself by chance: it is halved all the same.
    const bool kink = std::any_of(f.begin(), f.end(), [&](auto& p) { return p.clipped; }) &&
                      !std::all_of(f.begin(), f.end(), [&](auto& p) { return p.clipped; });
    const bool settled =
        !kink && b - a <= c.sigma / 2 && std::fabs(kronrod - gauss) <= tolerance * (b - a);
    if (settled || depth == 0) return kronrod;
    return adaptive(c, a, mid, tolerance, depth - 1) + adaptive(c, mid, b, tolerance, depth - 1);
}

}  // namespace

std::vector<long double> cumulative_at(const EstimateCase& c, std::span<const double> points) {
    if ((c.lower || c.upper) && c.method != BoundaryMethod::reflect)
        throw std::invalid_argument("cumulative_at: reflect or no bounds only");
    std::vector<long double> F(points.size());
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::future<void>> parts;
    for (std::size_t t = 0; t < threads; ++t)
        parts.push_back(std::async(std::launch::async, [&, t] {
            for (std::size_t j = t; j < points.size(); j += threads)
                F[j] = reflected_at(c, points[j]);
        }));
    for (auto& part : parts)
        part.get();
    return F;
}

std::vector<long double> drawn_cumulative_at(const EstimateCase& c,
                                             std::span<const double> points) {
    if (c.method == BoundaryMethod::reflect || !(c.lower || c.upper))
        throw std::invalid_argument("drawn_cumulative_at: renormalize or linear at a bound");
    const auto [smallest, largest] = std::minmax_element(c.values.begin(), c.values.end());
    // Beyond 40 spreads from every value the density is below exp(-800).
    const long double lo = c.lower ? *c.lower : *smallest - 40.0L * c.sigma;
    const long double hi = c.upper ? *c.upper : *largest + 40.0L * c.sigma;
    // The integral between neighbouring ones of the sorted points inside.
    std::vector<long double> cuts{lo};
    for (double x : points)
        if (x > lo && x < hi) cuts.push_back(x);
    cuts.push_back(hi);
    std::sort(cuts.begin(), cuts.end());
    const long double peak =
        density_at(c, *smallest) + density_at(c, *largest) + density_at(c, (lo + hi) / 2);
    // Within 1e-14 of the peak per unit of length: far below the 1e-12 held,
    // above what rounding the nodes to doubles (the density's points) moves
    // a rule by, about the density's slope times 1e-17 of |x|.
    const long double tolerance = 1e-14L * peak;
    std::vector<long double> below{0};
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
        below.push_back(below.back() + (cuts[k] < cuts[k + 1]
                                            ? adaptive(c, cuts[k], cuts[k + 1], tolerance, 44)
                                            : 0.0L));
    const long double total = below.back();
    std::vector<long double> F;
    for (double x : points) {
        if (x <= lo) {
            F.push_back(0);
            continue;
        }
        if (x >= hi) {
            F.push_back(1);
            continue;
        }
        const auto at = std::lower_bound(cuts.begin(), cuts.end(), static_cast<long double>(x));
        F.push_back(below[static_cast<std::size_t>(at - cuts.begin())] / total);
    }
    return F;
}

}  // namespace oracle
