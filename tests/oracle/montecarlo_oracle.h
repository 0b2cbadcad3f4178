// The kernel estimate of a sample set and its derived curves, written from
// their definitions: every sample's mirror images at 0 and 1 and their
// copies two apart, sorted, and each column's window read off that row
// directly. Nothing here calls the module's searches, sums or formulas.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "numerics/montecarlo.h"

namespace oracle {

struct KernelSums {
    std::vector<double> w, uw, uuw;
};

// For columns h = g / (width - 1): the sums of w, u w and u^2 w over the
// images in [h - f, h + f) and the last one below, f the distance at which a
// Gaussian weight falls to 1e-9 (in units of sigma), with u, u^2 and w each
// stored as a double and every partial sum too, in increasing order of the
// images: the sums the pictures are drawn from, bit for bit. Over slots 1..N
// of store (slot 0 unused), positions in [0, 1].
KernelSums kernel_sums(std::span<const montecarlo::TSample> store, int width, double sigma);

// The density, running mean, running spread, first and second derivative at
// every column, over the same windows: sums in extended precision, the mean
// and spread as the weighted mean of x - h and the weighted variance of x
// about it, the derivatives as the sums of the kernel's own derivatives. A
// column without weight has no mean or spread (NaN).
struct DerivedCurves {
    std::array<std::vector<double>, 5> values;  // by type, then column
    std::vector<double> weight;                 // the sum of the weights, per column
};
DerivedCurves derived_curves(std::span<const montecarlo::TSample> store, int width, double sigma);

// Whether some column's window holds no weight at all: no image within the
// cut-off, and the nearest one below it too far for a double to hold its
// weight. There the mean and spread are 0 / 0.
bool has_weightless_column(std::span<const montecarlo::TSample> store, int width, double sigma);

}  // namespace oracle
