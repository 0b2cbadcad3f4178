// The units a user reads a derived curve in. For own samples every value is
// given in the file's units: the density per file unit (integrating to 1 over
// the support), the running mean's offset mu(x) - x in file units, the
// running spread s^2(x) in file units squared, D' and D'' per file unit
// squared and cubed. A run's curves keep the page's coordinates.
#pragma once

#include <string>

#include "numerics/montecarlo.h"

namespace montecarlo {

struct CurveUnits {
    long double scale = 1;  // a value in these units is the drawn value times scale
    std::string quantity;   // what the curve's values are: "density", "offset", "variance", ...
    std::string unit;       // "1/min", "min", "min²", ...; empty in the page's coordinates
};

// The unit of x for own samples: from the column's header ("waiting (min)" gives
// "min"), else the column's name followed by " units"; empty for a run.
std::string x_unit(const SamplesOrigin* origin);

// The units of the derived curve named `curve_name` (as in derived_functions).
CurveUnits curve_units(const std::string& curve_name, const SamplesOrigin* origin);

}  // namespace montecarlo
