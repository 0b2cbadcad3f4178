// What the picture shows at a column, as text: the column, the position, for
// own samples the value in the file's units, and every recorded curve's value
// there, each under its name and in its colour.
#pragma once

#include <QString>
#include <optional>

#include "canvas/curve_table.h"

// The interval own samples were loaded on: position 0 is `from`, 1 is `to`.
struct FileUnits {
    double from = 0.0;
    double to = 1.0;

    double value_at(double position) const {
        return static_cast<double>(from + position * (to - static_cast<long double>(from)));
    }
};

// Rich text for a tooltip; a curve without a vertex in the row's column is
// left out.
QString readout_text(const canvas::CurveTable& table, const canvas::CurveTable::Row& row,
                     const std::optional<FileUnits>& units);
