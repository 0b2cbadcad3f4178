// The kernel sums computed literally: positions and offsets by their loops,
// one term at a time in extended precision. The production sums must draw
// the same pictures.
#pragma once

#include <span>
#include <vector>

#include "numerics/montecarlo.h"

namespace oracle {

struct KernelSums {
    std::vector<double> w, uw, uuw;
};

// Over slots 1..N of store (slot 0 unused), for columns 0..width-1.
KernelSums kernel_sums(std::span<const montecarlo::TSample> store, int width, double sigma);

}  // namespace oracle
