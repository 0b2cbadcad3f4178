// What the picture shows at a column, as text: the column, x, for own
// samples on a log scale also the value in the file's units, and every
// recorded curve's value there, each under its name and in its colour; for
// own samples in the file's units, each with its unit.
#pragma once

#include <QString>
#include <optional>

#include "canvas/curve_table.h"
#include "estimate/origin.h"

// Rich text for a tooltip; a curve without a vertex in the row's column is
// left out, one undefined there says there are no samples within reach. Own
// samples (not null) give x in their units, and every curve in the file's units.
QString readout_text(const canvas::CurveTable& table, const canvas::CurveTable::Row& row,
                     const estimate::SamplesOrigin* samples);
