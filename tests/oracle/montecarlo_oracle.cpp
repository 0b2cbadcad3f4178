#include "oracle/montecarlo_oracle.h"

#include <algorithm>
#include <cmath>

namespace oracle {

namespace {

// The distance, in units of sigma, at which exp(-u^2 / 2) falls to 1e-9,
// stored as a double.
const double cutoff = std::sqrt(-2 * std::log(1e-9L));

// The samples mirrored at 0 (-x) and at 1 (2 - x), and the pattern repeated
// every 2, as far as the windows of columns in [0, 1] reach, and at least
// one period further down: a period holds every sample twice, so every
// window has an image below it. In increasing order.
class Images {
  public:
    Images(std::span<const montecarlo::TSample> store, double sigma)
        : reach_(static_cast<double>(cutoff * static_cast<long double>(sigma))) {
        const long double lowest = -reach_ - 2.0L, highest = 1.0L + reach_;
        for (long double m = std::floor(lowest / 2) - 1; 2 * m - 1 <= highest; ++m)
            for (const montecarlo::TSample& s : store.subspan(1)) {
                positions_.push_back(static_cast<double>(2 * m + s.x));
                positions_.push_back(static_cast<double>(2 * m - s.x));
            }
        std::sort(positions_.begin(), positions_.end());
    }

    // The images of column h: those in [h - f, h + f), after the last one below.
    std::span<const double> window(double h) const {
        const double from = h - static_cast<long double>(reach_);
        const double to = h + static_cast<long double>(reach_);
        const auto first = std::lower_bound(positions_.begin(), positions_.end(), from);
        const auto end = std::lower_bound(first, positions_.end(), to);
        return {first - 1, end};
    }

  private:
    double reach_;
    std::vector<double> positions_;
};

double column_position(int g, int width) { return static_cast<long double>(g) / (width - 1); }

// exp(-((p - h) / sigma)^2 / 2), a double.
double weight(long double distance, double sigma) {
    const long double u = distance / sigma;
    return static_cast<double>(std::exp(-u * u / 2));
}

}  // namespace

KernelSums kernel_sums(std::span<const montecarlo::TSample> store, int width, double sigma) {
    const Images images(store, sigma);
    KernelSums sums{std::vector<double>(width), std::vector<double>(width),
                    std::vector<double>(width)};
    for (int g = 0; g < width; ++g) {
        const double h = column_position(g, width);
        double s0 = 0, s1 = 0, s2 = 0;
        for (const double p : images.window(h)) {
            const double u = (p - static_cast<long double>(h)) / sigma;
            const double q = static_cast<long double>(u) * u;
            const double w = std::exp(-static_cast<long double>(q) / 2);
            s0 = s0 + static_cast<long double>(w);
            s1 = s1 + static_cast<long double>(u) * w;
            s2 = s2 + static_cast<long double>(q) * w;
        }
        sums.w[g] = s0;
        sums.uw[g] = s1;
        sums.uuw[g] = s2;
    }
    return sums;
}

DerivedCurves derived_curves(std::span<const montecarlo::TSample> store, int width, double sigma) {
    const Images images(store, sigma);
    const long double s = sigma, n = static_cast<long double>(store.size() - 1);
    // The Gaussian kernel's normalisation, 1 / (n sigma sqrt(2 pi)).
    const long double norm = 1 / (n * s * std::sqrt(2 * std::acos(-1.0L)));
    DerivedCurves curves{{}, std::vector<double>(width)};
    for (std::vector<double>& c : curves.values)
        c.resize(width);
    struct Term {
        long double d, w;  // x - h and its weight
    };
    std::vector<Term> terms;
    for (int g = 0; g < width; ++g) {
        const double h = column_position(g, width);
        terms.clear();
        long double sum_w = 0, sum_dw = 0, sum_d2w = 0;
        for (const double p : images.window(h)) {
            const Term t{p - static_cast<long double>(h),
                         weight(p - static_cast<long double>(h), sigma)};
            terms.push_back(t);
            sum_w += t.w;
            sum_dw += t.d * t.w;
            sum_d2w += t.d * t.d * t.w;
        }
        // d/dh of exp(-(x - h)^2 / (2 s^2)) is (x - h) / s^2 times it, and
        // the second derivative ((x - h)^2 / s^2 - 1) / s^2 times it.
        std::array<std::vector<double>, 5>& v = curves.values;
        curves.weight[g] = static_cast<double>(sum_w);
        v[0][g] = static_cast<double>(norm * sum_w);
        v[3][g] = static_cast<double>(norm * sum_dw / (s * s));
        v[4][g] = static_cast<double>(norm * (sum_d2w / (s * s) - sum_w) / (s * s));
        if (sum_w == 0) {
            v[1][g] = v[2][g] = NAN;
            continue;
        }
        const long double mean = sum_dw / sum_w;
        long double spread = 0;
        for (const Term& t : terms)
            spread += (t.d - mean) * (t.d - mean) * t.w;
        v[1][g] = static_cast<double>(mean);
        v[2][g] = static_cast<double>(spread / sum_w);
    }
    return curves;
}

bool has_weightless_column(std::span<const montecarlo::TSample> store, int width, double sigma) {
    const Images images(store, sigma);
    for (int g = 0; g < width; ++g) {
        const double h = column_position(g, width);
        const std::span<const double> window = images.window(h);
        if (window.size() == 1 && weight(window[0] - static_cast<long double>(h), sigma) == 0)
            return true;
    }
    return false;
}

}  // namespace oracle
