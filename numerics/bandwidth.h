// Bandwidths for the kernel estimate of a sample set.
#pragma once

#include <span>

namespace bandwidth {

// The rule-of-thumb bandwidth 0.9 min(s, IQR / 1.34) n^(-1/5) of sorted
// values, in their units; s alone where the quartiles coincide; 0 for fewer
// than two values.
double rule_of_thumb(std::span<const double> sorted);

}  // namespace bandwidth
