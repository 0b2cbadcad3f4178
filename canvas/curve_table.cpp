/*
 * Merges the curves' vertices into rows keyed by picture column, then looks rows up by column.
 * tabulate fills one slot per column, so its rows come out sorted and without duplicates, which
 * the binary search in nearest_row depends on.
 */
#include "canvas/curve_table.h"

#include <algorithm>
#include <cstdlib>

namespace canvas {

CurveTable tabulate(const std::vector<Curve>& curves, int width) {
    CurveTable table;
    const std::size_t n = curves.size();
    // A row slot per column; the ones no curve reaches are dropped at the end.
    std::vector<std::optional<CurveTable::Row>> by_column(
        static_cast<std::size_t>(std::max(width, 0)));
    for (std::size_t k = 0; k < n; ++k) {
        table.curves.push_back({curves[k].name, curves[k].colour});
        for (const CurvePoint& p : curves[k].points) {
            if (p.column < 0 || p.column >= width) continue;
            std::optional<CurveTable::Row>& row = by_column[static_cast<std::size_t>(p.column)];
            if (!row)
                row = CurveTable::Row{p.column, p.x, std::vector<std::optional<double>>(n),
                                      std::vector<bool>(n)};
            // The curve's first vertex here decides, gap or value; a later value does not replace
            // a gap.
            if (row->values[k] || row->undefined[k]) continue;
            if (p.is_gap())
                row->undefined[k] = true;
            else
                row->values[k] = p.value;
        }
    }
    for (std::optional<CurveTable::Row>& row : by_column)
        if (row) table.rows.push_back(std::move(*row));
    return table;
}

const CurveTable::Row* nearest_row(const CurveTable& table, int column) {
    const auto right =
        std::lower_bound(table.rows.begin(), table.rows.end(), column,
                         [](const CurveTable::Row& row, int c) { return row.column < c; });
    // Also catches the empty table, where begin equals end, before a step left would leave the
    // range.
    if (right == table.rows.begin()) return table.rows.empty() ? nullptr : &*right;
    const auto left = right - 1;
    // With rows at 10 and 14, column 12 ties and gives 10, while 13 gives 14.
    if (right == table.rows.end() || column - left->column <= right->column - column) return &*left;
    return &*right;
}

}  // namespace canvas
