// How far the estimate of own samples would move with another sample of the
// same size: the standard errors of the density and its derivatives at each
// point, the bands they give, and the multiplier of a band that holds over
// all points at once.
//
// With g_i value i's kernel at x (its mirror images included, as the boundary
// has them), f = (1/n) sum g_i, the standard error is the sample spread of
// the kernels over root n:
//   se^2 = ((1/n) sum g_i^2 - f^2) / n,
// and likewise for f' (g_i') and f'' (g_i''). It is the error of f about its
// mean E f, the density smoothed by the kernel, not about the density itself.
//
// The sums of squares come from the kernel sums at spread s / sqrt(2): for
// u = (X - x) / s, phi(u)^2 = exp(-u'^2 / 2) / (2 pi) with u' = sqrt(2) u, so
// sum u^k phi(u)^2 is a kernel sum S_k at that spread (estimate/kernel_sums.h,
// exact, binned, k <= 3). A value's images meet as pairs: the product of two
// kernels at x_j and x_k (x's own images, where the values' mirrors are seen
// from) is exp(-D^2) times a kernel at spread s / sqrt(2) about their midpoint,
// D = (x_k - x_j) / (2 s), so the cross terms are such sums too, taken at the
// midpoints. The powers u^4 .. u^6 (the second derivative's squares, and the
// derivatives of the linear boundary kernel, a polynomial in u times phi)
// come from the set's bins as a Hermite series of their moments (every term
// of a value within 1e-17 of its peak weight), or value by value where no
// row of bins is fine enough (few values, or spreads below a few of the
// finest bins).
// Under renormalize and linear a value's kernel is phi(u) (alpha + beta u) / s
// (estimate::kernel_factor), whose derivatives are polynomials in u too.
//
// Beyond a declared bound the curves are 0 and so are their standard errors.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/sample_set.h"
#include "numerics/progress.h"

namespace estimate {

// Where the values in reach of a point, weighed at their peak, sum to fewer
// than this, it has no band and the SiZer map calls it sparse: "fewer than 5
// samples in reach".
inline constexpr double fewest_in_reach = 5;
// Why such a point has no band, as a view says it.
inline constexpr const char* sparse_reason = "fewer than 5 samples in reach";

struct StandardErrors {
    // The effective sample size: sum of w_i = exp(-u_i^2 / 2) at each point,
    // the images included under reflect.
    std::vector<double> ess;
    // By CurveType: filled for density, first_derivative and
    // second_derivative where asked, empty for the others; NaN where ess <
    // fewest_in_reach.
    std::array<std::vector<double>, curve_types> se;
};

// The standard errors at each point, for a spread of at least
// narrowest_spread * sqrt(2) (else numerics::ActionError). Asking for the
// running mean or spread is a precondition broken (they have none here).
StandardErrors standard_errors(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points,
                               const std::array<bool, curve_types>& asked);

// Phi^{-1}(p) for 0 < p < 1, within 1e-15 relative: Acklam's rational
// approximation refined by one Halley step on the extended erfc. p outside
// (0, 1) is a precondition broken (NaN).
double normal_quantile(double p);

// z = Phi^{-1}((1 + level) / 2), the pointwise band's multiplier for a band
// of that level; numerics::ActionError unless 0 < level < 1.
double pointwise_multiplier(double level);
// numerics::ActionError unless 0 < level < 1, naming the range.
void require_level(double level);

inline constexpr int default_resamples = 1000, fewest_resamples = 100, most_resamples = 1000000;
// numerics::ActionError unless fewest_resamples <= resamples <= most_resamples.
void require_resamples(int resamples);

// q of the simultaneous band of the density, f +- q se, over the points with
// ess >= fewest_in_reach (and inside the support): the `level` quantile of
// max |f* - f| / se over `resamples` bootstrap resamples f*, the same for the
// same random_start on every machine and any count of cores (each resample
// draws from its own generator, std::mt19937_64 started from random_start
// and its number). NaN where no point has a band.
//
// A resample is a multinomial draw of counts over atoms: up to
// exact_band_resampling_up_to values, the distinct values themselves (exact
// resampling); beyond, the values grouped in bins of a power of two at most
// spread / 8 wide, each group drawn as a whole at its mean. That keeps a
// group's kernel at its mean instead of its values' mean kernel, which is
// within (width / spread)^2 / 24 < 0.07 % of it, and leaves out the kernel's
// spread within a group (of the same order): against exact resampling of
// 10 000 values, 4000 resamples each, the q found differs by 1.0 to 1.4 %,
// as much as exact draws from other random starts differ among themselves
// (0.9 to 1.7 %; tests/unit/variability_test.cpp). A draw takes one binomial
// per atom in reach of some point, and each point the kernels of the atoms
// within sqrt(2 ln n + 75) spreads (every weight above e^-37 / n).
// Progress: adds resamples to total, one step a resample; numerics::Cancelled
// once cancelled. numerics::ActionError for a level or resamples out of range.
double simultaneous_multiplier(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points, double level, int resamples,
                               std::uint64_t random_start, numerics::Progress* progress = nullptr);

// Up to this many values a resample draws the values themselves.
inline constexpr std::int64_t exact_band_resampling_up_to = 4096;

// The simultaneous multiplier with a choice of atoms, for the tests that hold
// the grouped draw to the exact one: `exact` draws the distinct values at
// any count.
double simultaneous_multiplier(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points, double level, int resamples,
                               std::uint64_t random_start, numerics::Progress* progress,
                               bool exact);

// The curves' means (f, f', f'') and standard errors at each point, as
// standard_errors gives them: for a caller that wants both from one pass
// (the SiZer map). values[type] is filled where se[type] is: the kernels'
// mean, which is the curve drawn except where linear's density is clipped at
// 0 (there the unclipped mean, about which the standard error is taken).
struct MeansAndErrors {
    StandardErrors errors;
    std::array<std::vector<double>, curve_types> values;
};
MeansAndErrors means_and_errors(const SampleSet& set, double spread, const Boundary& boundary,
                                std::span<const double> points,
                                const std::array<bool, curve_types>& asked);

// The curves at each point as evaluate gives them, with the standard errors
// of those asked as standard_errors gives them, both from one pass of the
// kernel sums at the spread: a band drawn beside its curve adds only its
// sums of squares (at s / sqrt 2) to the curve's cost. With nothing asked,
// the errors hold the effective sample size alone.
struct CurvesAndErrors {
    Curves curves;
    StandardErrors errors;
};
CurvesAndErrors curves_and_errors(const SampleSet& set, double spread, const Boundary& boundary,
                                  std::span<const double> points,
                                  const std::array<bool, curve_types>& asked);

}  // namespace estimate
