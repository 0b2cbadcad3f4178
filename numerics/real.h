// Shared real-number vocabulary of the computation modules. Expressions are
// carried in long double (80-bit extended on x86-64) and stored as double.
#pragma once

namespace numerics {

// A density or test function: a position, usually in [0, 1], to an extended real.
using TRealFunc = long double (*)(double);

// pi to the 64-bit mantissa of the extended type.
inline constexpr long double kPi = 3.141592653589793238462643383279502884L;

}  // namespace numerics
