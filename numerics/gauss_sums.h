// Windowed Gaussian sums over many evenly spaced columns, vectorised across
// columns and spread over the cores. Each column still adds its terms one by
// one in ascending index order, as the literal loop does.
#pragma once

#include <span>

namespace numerics {

struct ColumnWindows {
    std::span<const double> h;   // the column positions
    std::span<const int> first;  // first index of each column's window
    std::span<const int> last;   // last index of each column's window (may be < first)
};

struct ColumnSums {
    std::span<double> w, uw, uuw;
};

// For every column g and k = first[g]..last[g]: u = (positions[k - base] - h[g]) / sigma,
// q = u * u, w = exp(-q / 2); sums of w, u * w and q * w.
void gauss_window_sums(std::span<const double> positions, int base, const ColumnWindows& columns,
                       double sigma, const ColumnSums& out);

}  // namespace numerics
