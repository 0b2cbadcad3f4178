// Windowed Gaussian sums over many evenly spaced columns: the heart of the
// kernel sums and of the sensed densities. Vectorised across columns and
// spread over the cores; each column still adds its terms one by one in the
// order of the centres, as the literal loops do.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace numerics {

// The smallest Gaussian weight a window keeps, as a fraction of the peak.
inline constexpr double kernel_tail = 1e-9;
// The distance, in units of sigma, at which exp(-u^2/2) falls to p.
double kernel_cutoff(double p);

// Column g sums the terms of centres first[g] .. last[g] (none if last <
// first); both ends never decrease with g.
struct GaussWindows {
    std::span<const double> centres;
    std::span<const double> columns;  // evenly spaced positions h
    std::span<const std::int64_t> first, last;
    double sigma;
};

// The ends of the windows of a number of columns, as GaussWindows takes them.
struct Windows {
    std::vector<std::int64_t> first, last;
    explicit Windows(std::size_t columns) : first(columns), last(columns) {}
};

// The literal sum the terms follow, with u = (centre - h) / sigma. Near the
// double underflow, where whether a sum stays exactly 0 decides an error,
// terms are formed exactly so; elsewhere within an ulp or two.
enum class GaussLiteral {
    kernel_sums,  // u, q = u u and w = exp(-q / 2) each stored; sums of w, u w, q w
    density,      // exp(-(u u) / 2) carried in extended precision into a sum of w
};

// Per column: w, and for kernel_sums also uw and uuw.
struct GaussSums {
    std::span<double> w, uw, uuw;
};

void gauss_window_sums(const GaussWindows& in, GaussLiteral literal, const GaussSums& out);

// exp of every element, each in [-708, 0], within an ulp or two.
void exp_each(std::span<double> values);

}  // namespace numerics
