// Kernel sums over very many samples, from the moments of their positions in
// bins. A sample at x = c + e in the bin of centre c adds, for a column h,
//   w = exp(-u^2 / 2),  u = (x - h) / sigma = v + eps,  v = (c - h) / sigma,
// and exp(-(v + eps)^2 / 2) = exp(-v^2 / 2) sum_k He_k(v) (-eps)^k / k!, so a
// bin adds its moments sum eps^k, weighted by Hermite polynomials at its
// centre, in place of its samples one by one. With bins at most sigma / 8
// wide (|eps| <= 1/16) and the series cut after eps^6 (moments up to the
// eighth), a bin adds its samples' weights within about 5e-7 of their sum,
// and a bin lies in a column's window or not as a whole, so the samples
// within a bin's width of the window's edge, weighing about 1e-9 each, are
// taken in or left out together. Against a column's sum of weights the sums
// differed from the ones taken term by term by up to 3e-6 (of w) and 1.2e-4
// (of u^2 w) with half the samples on each end of [0, 1], and by more where
// little but the window's edge weighs. tests/sweep/own_samples_sweep_test.cpp
// states what that leaves of each derived curve.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace numerics {

class BinnedPositions {
  public:
    // The finest bins are 1/8192 of the unit interval wide; each coarser
    // level doubles them, up to one bin for the whole interval.
    static constexpr int finest_bits = 13;
    static constexpr int moments = 9;  // sum eps^k for k = 0 .. 8

    BinnedPositions();
    // A position in [0, 1]; 1 goes to the last bin.
    void add(double position);
    // Builds the coarser levels; after it, the positions are summed.
    void finish();

    // Whether bins narrow enough for this spread exist: sigma >= 8 / 8192.
    static bool serves(double sigma);

    // For every column h: the sums of w, u w and u^2 w over the positions
    // extended by reflection at 0 and 1 (with period 2), taken over the bins
    // that reach into [h - half_width, h + half_width].
    void kernel_sums(std::span<const double> columns, double sigma, double half_width,
                     std::span<double> w, std::span<double> uw, std::span<double> uuw) const;

  private:
    // Moments of one bin, in units of its width: sum of ((x - c) / width)^k.
    using Moments = std::array<double, moments>;
    // levels_[L] holds 8192 / 2^L bins over [0, 1].
    std::vector<std::vector<Moments>> levels_;
};

}  // namespace numerics
