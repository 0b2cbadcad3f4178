// The kernel sums of a sketch: values known only by the moments of their
// offsets in equal bins, sum e^k for k = 0 .. 8 with e the offset from the
// bin's centre in bin widths (|e| <= 1/2).
//
// A value at c + e w adds, at a point x with spread s, u^j exp(-u^2 / 2) with
// u = v + r e, v = (c - x) / s, r = w / s; as a series in r e about v,
//   u^j exp(-u^2/2) = exp(-v^2/2) sum_k (r e)^k g_jk(v),
//   g_jk = sum_i binom(j, i) v^(j-i) T_(k-i)(v),  T_m = (-1)^m He_m(v) / m!,
// each bin adds its moments weighted by g_jk at its centre, the series cut
// where the moments end (k <= 8). With bins at most s / 4 wide (r |e| <= 1/8)
// the first term left out weighs below 1e-10 of a value's peak weight, which
// keeps the density and its derivatives within 1e-9 of their largest
// magnitude and the running moments within 1e-7 of s and s^2. Bins are
// joined in twos (their moments moved to the joined centre, exactly, since
// e' = (e -+ 1/2) / 2 is a polynomial of degree one) until a spread's bins
// are between s / 8 and s / 4 wide, so that a point meets a few hundred bins
// at any spread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "data/sketch.h"
#include "estimate/kernel_sums.h"
#include "numerics/bandwidth.h"

namespace estimate {

inline constexpr int sketch_moments = 9;  // sum e^0 (the weight) .. sum e^8
// A spread takes at least this many bins.
inline constexpr double sketch_bins_per_spread = 4;

struct SketchBin {
    std::int64_t index = 0;
    std::array<long double, sketch_moments> m{};
};

// A sketch as the estimate reads it: bin b covers
// [from + b width, from + (b + 1) width).
struct SketchBins {
    double from = 0, width = 1;
    std::int64_t bins = 0;
    std::vector<SketchBin> filled;  // the non-empty bins, by index
    std::int64_t count = 0;
    double smallest = 0, largest = 0;
};

// A sketch file's bins as the estimate reads them.
SketchBins bins_of(const sketch::Sketch& sketch);

class SketchSums {
  public:
    // At least two different values (smallest < largest) in some bins.
    explicit SketchSums(SketchBins finest);

    const SketchBins& finest() const { return levels_.front(); }
    long double weight() const { return weight_; }
    // The narrowest spread the moments serve: sketch_bins_per_spread bins.
    double narrowest() const { return sketch_bins_per_spread * finest().width; }

    // Refuses a spread below narrowest() with numerics::ActionError: "this
    // sketch's bins are 0.01 wide: spreads from 0.04".
    void require(double spread) const;

    // The sums at each point, the cores sharing the points, for a spread
    // that require() takes.
    std::vector<PointSums> sums(double spread, const Reflection& reflection,
                                std::span<const double> points) const;

    // Scott's and Silverman's rules from the bins: the standard deviation from
    // their moments, the quartiles from the bins that hold them (linearly
    // within the bin, so to within a bin's width). The other rules need the
    // values themselves and are refused with numerics::ActionError.
    bandwidth::Estimate rule(bandwidth::Rule rule) const;

  private:
    std::vector<SketchBins> levels_;  // finest first, each twice as wide as the last
    long double weight_ = 0;
};

}  // namespace estimate
