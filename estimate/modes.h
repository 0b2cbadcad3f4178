// The modes of the estimate of own samples, the spreads at which they merge,
// and Silverman's (1981) test of how many there are.
//
// Turning points. At a spread, a mode is where f' passes from + to - and an
// antimode where it passes from - to +. They are found on a grid over the
// stretch searched, at least 2048 points and at most spread / 8 apart; where
// f' keeps its sign between two grid points but f'' turns the way that
// brings it towards 0, f' is read again at the root of f'' (its extremum),
// so that a mode and an antimode closer than a grid step, as just before
// they merge while the spread grows, are found too (two such pairs within
// one step are not). Each is then placed by bisection on the sign of f' to
// within 1e-10 of the range asked for. f' is read against the density at the
// point (estimate::local_shapes): |s f'| <= 1e-12 f, what the sums resolve,
// is flat and counts as neither sign, and far from every value, where f'
// underflows, its sign still holds, so a gap however wide has its antimode.
//
// The stretch searched is the range asked for within the support: without a
// bound no turning point lies beyond the smallest or largest value (every
// kernel rises towards them), so none is looked for there; with a declared
// bound the search runs to the bound (a spread beyond the values otherwise). A mode at a bound:
// where the range reaches a declared bound and the density falls from it (the first sign of f'
// inside it is -), the bound is a mode, as it is the density's largest value
// nearby; an antimode is never placed at a bound. The work grows with the
// stretch's width in spreads (10^6 spreads: 8 * 10^6 points).
#pragma once

#include <cstdint>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/sample_set.h"
#include "numerics/progress.h"

namespace estimate {

struct TurningPoints {
    std::vector<double> modes, antimodes;  // ascending x
};

// The turning points at a spread of at least narrowest_spread over
// [from, to] (from < to, finite), as above.
TurningPoints turning_points(const SampleSet& set, double spread, const Boundary& boundary,
                             double from, double to);

// How many modes the density has at the spread over default_range: those
// turning_points finds there, counted without being placed.
int mode_count(const SampleSet& set, double spread, const Boundary& boundary);

// Critical spreads: h_k, the smallest spread above which the density never
// has more than k modes, within 1e-7 relative (bisection in log spread on
// mode_count). Spreads are scanned from the widest a user can set
// (spread_range) down, by factors of 2 without a boundary, where the count
// of modes of a Gaussian kernel only falls as the spread grows (Silverman
// 1981), and of 2^(1/4) with one, where it need not: the largest scanned
// spread with more than k modes and the one above it bracket h_k, and a
// spread within one scan step below that where the count rose again is not
// seen. NaN where even the widest spread has more than k modes; the
// narrowest spread of spread_range where no settable spread has more than k
// (without a boundary, as soon as the values take at most k distinct values:
// a mixture of k Gaussians of one spread has at most k modes).
inline constexpr int most_critical_modes = 5;

// h_k for k = 1 .. count, 1 <= count <= most_critical_modes (else
// numerics::ActionError). A step of progress per count of modes taken; the
// total is known once the scan has ended.
std::vector<double> critical_spreads(const SampleSet& set, const Boundary& boundary, int count,
                                     numerics::Progress* progress = nullptr);

// h_k for one k >= 1 (else numerics::ActionError), as above.
double critical_spread(const SampleSet& set, const Boundary& boundary, int modes,
                       numerics::Progress* progress = nullptr);

// How the mode test draws its resamples: exactly (each resample's values,
// and its count of modes as mode_count takes it), through fine bins, or as
// the number of values decides (exactly up to exact_mode_test_up_to).
enum class ResamplePath { chosen, exact, binned };
inline constexpr std::int64_t exact_mode_test_up_to = 1000;

// Silverman's test of "at most K modes" (K = at_most) by the smoothed
// bootstrap: with h = h_K, the values' mean m and standard deviation s
// (n - 1 in the denominator), each resample is
//   y*_i = m + (x*_i - m + h e_i) / sqrt(1 + h^2 / s^2),
// x* drawn from the values with replacement, e standard normal, and p is the
// share of the resamples whose estimate at spread h has more than K modes.
// The resamples' values are iid from a known density: c f_h(m + c (y - m)),
// c = sqrt(1 + h^2 / s^2), f_h the estimate at h. Binned, that density's
// mass in bins h / 64 wide (Simpson's rule on the estimate's sums, within
// 1e-9 of each bin's mass) gives a multinomial draw of the n counts, and the
// resample's f' and f are summed from the counts at the bins' centres, its
// kernel cut 9 h from its centre (a term below 3e-18 of the peak's):
// each value moves by at most h / 128 and the modes are counted on a grid
// h / 64 apart without the extremum check above. Against exact resampling
// of 1000 values from two normals 2, 2.4 and 2.8 apart, 4000 resamples each
// way gave p = 0.9253 / 0.9225, 0.1715 / 0.1715 and 0.0003 / 0 (exact /
// binned): within their sampling error, some 0.008 (tests/unit/modes_test.cpp
// holds the two together).
//
// Reproducible from random_start: resample r draws from std::mt19937_64
// started from (random_start, r), whatever the cores. Where no settable
// spread has more than K modes, h_K is the narrowest (critical_spread) and
// p = 1 (the resamples' own critical spreads all exceed 0). Refused with
// numerics::ActionError: K < 1, resamples outside 100 .. 10^6, a declared
// boundary (the smoothed bootstrap is of the estimate on the line). A step
// of progress per count of modes of h_K and per resample; cancelled, it
// throws numerics::Cancelled.
struct ModeTest {
    int at_most = 1;
    double critical_spread = 0;
    double p = 0;
    int resamples = 0;
};
ModeTest mode_test(const SampleSet& set, const Boundary& boundary, int at_most, int resamples,
                   std::uint64_t random_start, numerics::Progress* progress = nullptr,
                   ResamplePath path = ResamplePath::chosen);

}  // namespace estimate
