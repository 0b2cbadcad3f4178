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

// Whether a spread can be drawn: a positive, finite fraction of the picture
// width. The window passes 1/W to 300/W; an entry point that draws takes any
// other spread as nothing to draw.
inline bool drawable_spread(double sigma) { return sigma > 0 && std::isfinite(sigma); }

}  // namespace numerics
