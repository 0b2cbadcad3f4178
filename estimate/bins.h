// The moments of sorted values in bins of one width, from which a bin adds
// its values' kernel terms to a point's sums without visiting them.
//
// A value x = c + e in the bin of centre c adds, at a point h with spread s,
//   u^j exp(-u^2 / 2),  u = (x - h) / s = v + eps,  v = (c - h) / s,
// and exp(-(v + eps)^2 / 2) = exp(-v^2 / 2) sum_k He_k(v) (-eps)^k / k!, so a
// bin adds its moments sum eps^k, weighted by Hermite polynomials at its
// centre. With bins at most s / 2 wide (|eps| <= 1/4) and the series cut
// after hermite_terms terms, a value's term is within 1e-21 of the peak
// weight exp(0) = 1 even when multiplied by |u|^3 (worst near |v| = 3,
// measured in 40-digit arithmetic over |v| <= 24), far below the rounding of
// a double sum; the moments of u^3 need hermite_terms + 2 powers of eps.
// (Narrower bins need fewer terms but more bins to a window: s / 8 took 12
// terms for 3e-19 and 2.7 times the work.)
//
// Widths are powers of two and the origin a multiple of the finest width, so
// every centre is an exact double: x - c is then exact wherever it matters
// (x and c within a factor two of each other), and so is eps = (x - c) / width.
// A row of values that reach within a width of the doubles' ends starts
// beyond them (at -2^1024), or spans more than they do: its origin, and the
// offsets from it that leave the doubles, are then taken in extended
// precision, whose exponents reach further; its centres are still doubles.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "estimate/lanes.h"

namespace estimate {

inline constexpr int hermite_terms = 20;
inline constexpr int moment_count = hermite_terms + 3;  // sum eps^k, k = 0 .. hermite_terms + 2
// A bin may be at most spread / bins_per_spread wide.
inline constexpr double bins_per_spread = 2;

using Moments = std::array<double, moment_count>;

// a + b as the doubles give it, where a and b are doubles and so is their
// sum; else in extended precision.
inline long double past_doubles_sum(long double a, long double b) {
    const double sum = static_cast<double>(a) + static_cast<double>(b);
    return std::isfinite(sum) ? sum : a + b;
}

// Bins of width 2^exponent: bin b covers [origin + b w, origin + (b + 1) w),
// its moments in units of w about its centre origin + (b + 1/2) w.
class BinRow {
  public:
    BinRow() = default;
    BinRow(long double from, int width_exponent)
        : origin(from),
          exponent(width_exponent),
          width_(std::ldexp(1.0, width_exponent)),
          per_width_(std::ldexp(1.0, -width_exponent)) {}

    long double origin = 0;  // a double, or -2^1024 just below them
    int exponent = 0;
    std::vector<Moments> bins;

    double width() const { return width_; }
    double centre(std::int64_t b) const {
        return static_cast<double>(past_doubles_sum(origin, (b + 0.5L) * width_));
    }
    // (x - origin) / width: how many widths x lies above the origin.
    long double widths_above_origin(double x) const {
        return past_doubles_sum(x, -origin) * per_width_;
    }
    // The bin that holds x, clamped to the row: a value on the row's upper
    // end belongs to its last bin.
    std::int64_t bin_of(double x) const;

  private:
    double width_ = 1, per_width_ = 1;
};

// The largest power of two at most `spread` / bins_per_spread, as its exponent.
int bin_exponent_for(double spread);

// The multiple of `width` (a power of two) at or below x, where a row whose
// first value is x begins.
long double lower_edge(double x, double width);

// A row of bins of width 2^exponent from `origin` (a multiple of that width)
// holding values[first .. last) (sorted, all within the row), each run of
// equal values added at once; the bins' count covers the values. The cores
// share the work, each bin summed by one of them in the values' order.
BinRow bin_values(std::span<const double> values, std::int64_t first, std::int64_t last,
                  long double origin, int exponent);

// The row of bins twice as wide: each holds the two of `finer` below it,
// their moments moved to its centre by binomial expansion (exact weights).
BinRow coarser(const BinRow& finer);

// The moments of four neighbouring bins in units of a spread, a lane each:
// m_k (width / spread)^k.
using MomentLanes = std::array<v4d, moment_count>;
MomentLanes scaled_moments(std::span<const Moments> four, double width_over_spread);

// Adds to sums, lane by lane, the sums of w, u w, u^2 w and u^3 w of four
// bins' values, or of their mirror images, at a point v spreads from each
// (image's) centre, scaled by exp(offset / 2). A point far from every value
// factors the weight of its nearest value out of all of them (offset = that
// value's u^2), so that no sum underflows where the curves are still read.
void add_bins(const MomentLanes& scaled, const v4d& v, double offset, bool mirrored,
              v4d (&sums)[4]);

}  // namespace estimate
