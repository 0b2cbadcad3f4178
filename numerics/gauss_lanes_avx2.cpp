// The lane kernel for processors with AVX2.
#define GAUSS_LANES_ISA avx2
#include "numerics/gauss_lanes.inc"
