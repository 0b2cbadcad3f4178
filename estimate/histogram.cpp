#include "estimate/histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace estimate {

namespace {

// The p-th quantile with linear interpolation between order statistics,
// carried in doubles as numpy carries it, so that its bins are numpy's.
double percentile(std::span<const double> sorted, double p) {
    // numpy's virtual index n p - p, not (n - 1) p, which may round apart.
    const double index = static_cast<double>(sorted.size()) * p - p;
    const auto below = static_cast<std::size_t>(std::floor(index));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double t = index - static_cast<double>(below);
    const double a = sorted[below], b = sorted[above], diff = b - a;
    return t >= 0.5 ? b - diff * (1 - t) : a + diff * t;
}

}  // namespace

int freedman_diaconis_bins(std::span<const double> sorted) {
    const double iqr = percentile(sorted, 0.75) - percentile(sorted, 0.25);
    const double width = 2.0 * iqr * std::pow(static_cast<double>(sorted.size()), -1.0 / 3.0);
    const double extent = sorted.back() - sorted.front();
    if (!(width > 0) || !(extent > 0)) return 1;
    const double bins = std::ceil(extent / width);
    return bins >= kMostBins ? kMostBins : std::max(1, static_cast<int>(bins));
}

Histogram histogram(std::span<const double> sorted, std::optional<int> bins) {
    const int count = bins.value_or(freedman_diaconis_bins(sorted));
    double first = sorted.front(), last = sorted.back();
    if (first == last) first -= 0.5, last += 0.5;
    Histogram h;
    // Evenly spaced as numpy.linspace spaces them, in doubles, the last edge
    // the largest value itself.
    const double step = (last - first) / count;
    for (int k = 0; k < count; ++k)
        h.edges.push_back(k * step + first);
    h.edges.push_back(last);
    const auto n = static_cast<double>(sorted.size());
    for (int k = 0; k < count; ++k) {
        const auto from = std::lower_bound(sorted.begin(), sorted.end(), h.edges[k]);
        const auto to =
            k + 1 == count ? sorted.end() : std::lower_bound(from, sorted.end(), h.edges[k + 1]);
        const double width = h.edges[k + 1] - h.edges[k];
        h.density.push_back(static_cast<double>(to - from) / width / n);
    }
    return h;
}

}  // namespace estimate
