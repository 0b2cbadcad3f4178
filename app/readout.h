// What the picture shows at a column, as text: the column, the position, for
// own samples the value in the file's units, and every recorded curve's value
// there, each under its name and in its colour; for own samples in the
// file's units, each with its unit.
#pragma once

#include <QString>
#include <optional>

#include "canvas/curve_table.h"
#include "numerics/montecarlo.h"

// Rich text for a tooltip; a curve without a vertex in the row's column is
// left out, one undefined there says there are no samples within reach. Own
// samples (not null) also give the value, and every curve, in the file's units.
QString readout_text(const canvas::CurveTable& table, const canvas::CurveTable::Row& row,
                     const montecarlo::SamplesOrigin* samples);
