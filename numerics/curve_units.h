// The units a user reads a derived curve in. For own samples every value is
// given in the file's units: the density per file unit (integrating to 1 over
// the support), the running mean's offset mu(x) - x in file units, the
// running spread s^2(x) in file units squared, D' and D'' per file unit
// squared and cubed. On a log scale the samples are ln(value): the density is
// still per file unit, the other curves are those of the logarithms, in ln
// units. A run's curves keep the page's coordinates.
#pragma once

#include <string>

#include "numerics/montecarlo.h"

namespace montecarlo {

struct CurveUnits {
    long double scale = 1;  // a value in these units is the drawn value times scale
    // ... and then divided by the file's value v at its point: on a log scale
    // the density per file unit is f(v) = g(ln v) / v, g that of the logarithms.
    bool per_value = false;
    std::string quantity;  // what the curve's values are: "density", "offset", "variance", ...
    std::string unit;      // "1/min", "min", "min²", ...; empty in the page's coordinates

    // The value in these units of a value drawn where the file's value is v.
    long double of(long double drawn, double v) const {
        return per_value ? drawn * scale / v : drawn * scale;
    }
};

// The unit of x for own samples: from the column's header ("waiting (min)" gives
// "min"), else the column's name followed by " units"; empty for a run.
std::string x_unit(const SamplesOrigin* origin);

// The unit of the samples themselves: x_unit, and on a log scale that of its
// logarithm, "ln min" (the unit of a spread or an offset of the logarithms).
std::string sample_unit(const SamplesOrigin* origin);

// The units of the derived curve named `curve_name` (as in derived_functions).
// On a log scale the density is per file unit (per_value), and the other
// curves, those of the logarithms, are in sample_unit.
CurveUnits curve_units(const std::string& curve_name, const SamplesOrigin* origin);
// The units a curve is drawn in over the samples' axis: curve_units, except
// that on a log scale the density is that of the logarithms, per ln unit,
// the one whose area over a logarithmic axis is the probability there.
CurveUnits axis_units(const std::string& curve_name, const SamplesOrigin* origin);

}  // namespace montecarlo
