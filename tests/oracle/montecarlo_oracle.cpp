#include "oracle/montecarlo_oracle.h"

#include <cmath>

namespace oracle {

namespace {

struct Extended {
    std::span<const montecarlo::TSample> x;
    int n;

    double position(int k) const {
        int j = k;
        double shift = 0.0;
        if (k <= 0)
            while (j < 1) {
                j += 2 * n;
                shift -= 2.0;
            }
        if (k > 2 * n)
            while (j > 2 * n) {
                j -= 2 * n;
                shift += 2.0;
            }
        if (j <= n) return x[j].x + static_cast<long double>(shift);
        return (2.0L - x[2 * n + 1 - j].x) + shift;
    }

    int offset(double v) const {
        int off = 0;
        double a = v;
        if (v < 0)
            while (a < 0) {
                a = a + 1.0;
                off -= n;
            }
        if (v > 1.0)
            while (a > 1.0) {
                a = a - 1.0;
                off += n;
            }
        return off;
    }

    int search(double v) const {
        const int off = offset(v);
        int lo = off + 1, hi = off + n;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const double p = position(mid);
            if (p == v) return mid;
            if (p > v)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return hi;
    }
};

}  // namespace

KernelSums kernel_sums(std::span<const montecarlo::TSample> store, int width, double sigma) {
    const Extended e{store, static_cast<int>(store.size()) - 1};
    KernelSums sums{std::vector<double>(width), std::vector<double>(width),
                    std::vector<double>(width)};
    const double cutoff = std::sqrt(2 * std::log(1 / static_cast<long double>(1e-9)));
    const double f = cutoff * static_cast<long double>(sigma);
    for (int g = 0; g < width; ++g) {
        const double h = static_cast<long double>(g) / (width - 1);
        const int l = e.search(h - static_cast<long double>(f));
        const int m = e.search(h + static_cast<long double>(f));
        double s0 = 0, s1 = 0, s2 = 0;
        for (int k = l; k <= m; ++k) {
            const double u = (e.position(k) - static_cast<long double>(h)) / sigma;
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

}  // namespace oracle
