// Shared real-number vocabulary of the computation modules. Expressions are
// carried in long double (80-bit extended on x86-64) and stored as double.
#pragma once

#include <cmath>

#include "numerics/action_error.h"

namespace numerics {

// A density or test function: a position, usually in [0, 1], to an extended real.
using TRealFunc = long double (*)(double);

// pi to the 64-bit mantissa of the extended type.
inline constexpr long double kPi = 3.141592653589793238462643383279502884L;

// a / b with the floating-point unit's zero-divide and invalid-operation
// exceptions unmasked: x / 0 ends the action with "Floating point division by
// zero", 0 / 0 with "Invalid floating point operation".
inline long double divide(long double a, long double b) {
    if (b == 0) {
        if (a == 0 || std::isnan(a)) throw ActionError::invalid_operation();
        throw ActionError::division_by_zero();
    }
    return a / b;
}

// Whether a spread or a sample distance can be drawn: a fraction of the
// picture width from 2^-100 to 2^100. The window passes 1/W to 500/W; an
// entry point that draws takes any other length (zero, negative, NaN,
// infinite, or so near the ends of the double range that its square or
// reciprocal, which the curves are made of, would leave it) as nothing to draw.
inline bool drawable_length(double x) { return x >= 0x1p-100 && x <= 0x1p100; }

}  // namespace numerics
