// The samples' histogram scaled as a density, binned as numpy.histogram
// bins with bins='fd' and density=True: equal bins from the smallest value
// to the largest (half a unit either side of a single value), as many as
// the Freedman–Diaconis width 2 IQR n^(-1/3) takes (one where the
// interquartile range is 0), or as many as asked; each bin holds the values
// from its left edge up to its right, the last one its right edge too.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace estimate {

// The most bins a histogram has, asked for or by the rule: more would be
// finer than any figure shows.
inline constexpr int kMostBins = 100'000;

struct Histogram {
    std::vector<double> edges;    // bins + 1 of them, ascending
    std::vector<double> density;  // count / (n * width) of each bin
};

// The Freedman–Diaconis number of bins for sorted values (at least one), at
// most kMostBins.
int freedman_diaconis_bins(std::span<const double> sorted);

// The histogram of sorted values (at least one), in `bins` bins (1 to
// kMostBins) or by the rule.
Histogram histogram(std::span<const double> sorted, std::optional<int> bins = std::nullopt);

}  // namespace estimate
