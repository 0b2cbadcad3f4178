// The record of a picture as a table: one row per picture column that holds
// a vertex of some recorded curve, one value per curve. What the readout
// shows under the cursor and what leaves the program as numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/picture.h"

namespace canvas {

struct CurveTable {
    struct Row {
        int column = 0;
        double x = 0.0;  // the position of the first vertex in this column
        // Per curve, in drawing order; empty where a curve has no vertex here.
        std::vector<std::optional<double>> values;
        // Per curve: whether it is undefined here (a gap in its points, whose
        // value stays empty), as against merely not reaching this column.
        std::vector<bool> undefined;
    };
    struct Heading {
        std::string name;
        std::uint8_t colour = 0;
    };
    std::vector<Heading> curves;  // in drawing order
    std::vector<Row> rows;        // by column, left to right
};

// Columns 0 .. width - 1: vertices clipped to either side are left out. A
// curve with several vertices in one column gives the first of them; a gap
// gives its column a row too, where that curve is undefined.
CurveTable tabulate(const std::vector<Curve>& curves, int width);

// The row whose column lies nearest to `column` (the left one of two at the
// same distance), or nullptr for a table without rows.
const CurveTable::Row* nearest_row(const CurveTable& table, int column);

}  // namespace canvas
