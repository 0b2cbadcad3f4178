// The plain decimals most files of numbers are made of ("12.345", "-0.5",
// "17"), read sixteen digits at a time with the processor's vector unit and
// rounded exactly as std::from_chars rounds them, in about two thirds of its
// time.
#pragma once

namespace plain_decimal {

// Where a plain decimal at p ends: an optional '-', at most 19 digits with
// at most one point between two of them, then a CR or LF. Sets value to the
// double nearest it, ties to even, bit for bit as std::from_chars would.
// Returns nullptr, value untouched, for any other text, where fewer than 33
// bytes lie between p and end, or where the processor lacks the vector
// instructions: from_chars reads those.
const char* read(const char* p, const char* end, double& value);

}  // namespace plain_decimal
