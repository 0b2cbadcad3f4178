// The lane kernel for any x86-64.
#define GAUSS_LANES_ISA baseline
#include "numerics/gauss_lanes.inc"
