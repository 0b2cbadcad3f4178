// The units a user reads a derived curve in. Own samples' curves are
// computed in the samples' units: the density per unit, integrating to 1
// over the line, the running mean's offset mu(x) - x in units, the running
// spread s^2(x) in units squared, D' and D'' per unit squared and cubed. On
// a log scale the samples are ln(value): a reader is given the density per
// file unit, f(v) = g(ln v) / v with g that of the logarithms, and the other
// curves, those of the logarithms, in ln units. A run's curves keep the
// page's coordinates.
#pragma once

#include <string>

#include "estimate/origin.h"

namespace estimate {

struct CurveUnits {
    // A value in these units is the computed value divided by the file's
    // value v at its point: on a log scale, the density per file unit.
    bool per_value = false;
    // What readouts, legends and headings call the curve: its name, except
    // that on a log scale the density says which it is, "density per min"
    // or "density of ln value".
    std::string name;
    std::string quantity;  // what the curve's values are: "density", "offset", "variance", ...
    std::string unit;      // "1/min", "min", "min²", ...; empty in the page's coordinates

    // The value in these units of a value computed where the file's value is v.
    long double of(long double computed, double v) const {
        return per_value ? computed / v : computed;
    }
};

// The unit of x for own samples: from the column's header ("waiting (min)" gives
// "min"), else the column's name followed by " units"; empty for a run.
std::string x_unit(const SamplesOrigin* origin);

// The unit of the samples themselves: x_unit, and on a log scale that of its
// logarithm, "ln min" (the unit of a spread or an offset of the logarithms).
std::string sample_unit(const SamplesOrigin* origin);

// The units of the derived curve named `curve_name` (as in
// montecarlo::derived_functions). On a log scale the density is per file
// unit (per_value), and the other curves, those of the logarithms, are in
// sample_unit.
CurveUnits curve_units(const std::string& curve_name, const SamplesOrigin* origin);
// The units a curve is drawn in over the samples' axis: curve_units, except
// that on a log scale the density is that of the logarithms, per ln unit,
// the one whose area over a logarithmic axis is the probability there.
CurveUnits axis_units(const std::string& curve_name, const SamplesOrigin* origin);

}  // namespace estimate
