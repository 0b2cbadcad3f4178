// Monte Carlo sampling: rejection sampling from a test function on the unit
// square, drawn point by point, then the sorted samples and their ticks; the
// kernel sums of the samples and the functions derived from them. The parts are
// numerics/montecarlo_*.cpp, over the state they share (numerics/montecarlo_state.h).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "canvas/picture.h"
#include "numerics/gauss_sums.h"
#include "numerics/real.h"

namespace montecarlo {

struct TSample {
    double x = 0.0;         // position, the first draw of the accepted trial, in [0, 1)
    std::int32_t draw = 0;  // 1 for the first acceptance of a run, N for the last
};

// Captures the picture and its current size; the derived plots reuse it for
// as long as the picture lives, and draw nothing once it is gone.
void mc_set_target(canvas::Picture& image);

// Samples count points from test function item (0 "Two peaks", 1 "More
// peaks"), draws them, and computes the kernel sums for spread sigma. A count
// below 1, another item, a spread that is not drawable
// (numerics::drawable_length) or no target (none captured, or a picture
// without pixels) is a no-op: the window never passes one, and the store and
// the sums keep the last run. A store beyond the memory budget
// (numerics/memory.h) is std::bad_alloc, before anything changes.
void run_monte_carlo(int count, int item, double sigma);

long double two_peaks(double x);
long double more_peaks(double x);

// The sampler; without a target or with a count below 1 it does nothing.
void draw_samples(numerics::TRealFunc f, int count);
// Sorts slots lo..hi of the store by position, in place.
void sort_samples(int lo, int hi);
void exchange_samples(TSample& a, TSample& b);
// Gray ticks of slots 1..N along the bottom edge; nothing without a target.
void draw_sample_ticks();
// The next draw of the 32-bit linear congruential generator, in [0, 1).
double uniform_random();

// Extended sample positions: the sorted samples continued to every integer
// index by reflection at 0 and 1, with period 2 in position and 2N in index.
// P(k) for any k; an empty store has no positions (Range check error).
double sample_position(int k);
// The multiple of N that shifts a position's unit interval onto [0, 1].
int index_offset(double x);
// The index of a position equal to x if the bisection meets one, else the
// largest k with P(k) < x; 0 for an empty store.
int find_sample_index(double x);

// The smallest Gaussian weight a kernel window keeps, and the distance in
// units of sigma at which a weight falls to a given one.
using numerics::kernel_cutoff;
using numerics::kernel_tail;
// Sums of w, u*w and u^2*w over the samples in each column's window; records
// sigma as the spread of the sums, with the columns, the width and the sample
// set they belong to. They are cached for the picture's width W only, the
// one count of columns the program passes: sums for another count fill the
// first min(columns, W) of W columns (the others are 0), and the next display
// computes them anew. Over an empty store every sum is 0; a spread that is
// not drawable changes nothing. Column g sits at g / (columns - 1): a single
// column is 0 / 0, "Invalid floating point operation"; windows spanning more
// sample indices than the 32-bit range are a Range check error. Sums that
// fail are not kept: the last ones stay, with what they belong to.
void kernel_sums(int columns, double sigma);
double sums_sigma();
// The five derived functions of the samples, by type: the caption of the
// check box that asks for one, the name of its curve in the picture's
// record (and in the data's heading), the word the command line takes for
// it, and its colour number.
struct DerivedFunction {
    const char* caption;
    const char* curve_name;
    const char* option;
    std::uint8_t colour;
};
inline constexpr std::array<DerivedFunction, 5> derived_functions = {{
    {"Density Distribution D(x)", "density", "density", 6},
    {"Running Mean [mu(x) - x]", "running_mean", "mean", 7},
    {"Running Spread s^2(x)", "running_spread", "spread", 8},
    {"First Derivative D'(x)", "first_derivative", "d1", 9},
    {"Second Derivative D''(x)", "second_derivative", "d2", 10},
}};

// Derived function type (0 density, 1 running mean, 2 running spread, 3 first
// and 4 second derivative) at column g, from the stored sums.
double derived_value(int type, int g, double sigma);
// Draws the sample ticks and derived function type over them, scaled to the
// full height, and records the curve; the density also gets a bar of one
// sigma. The sums are computed anew unless they belong to this spread, the
// picture's width and the samples in the store. With no samples, no target,
// another type or a spread that is not drawable it draws nothing. Where no
// sample's weight reaches a column (S0 is exactly 0), the running mean and
// spread are 0 / 0, "Invalid floating point operation".
void plot_derived(int type, double sigma);
// The end mark of the spread bar; the pen stands at (x, y) and returns there.
void spread_marker(int x, int y);

// The sample store: slot 0 unused and zero, slots 1..N the last run, sorted.
std::span<const TSample> sample_store();
// Trials of the last run that fell above the test function.
std::int64_t rejected_trials();

}  // namespace montecarlo
