// The derived curves of the Monte Carlo module as a user exports them (the
// picture's record, tabulated as the readout and the CSV read it), set
// against the curves of the kernel estimate written from its definition.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/curve_table.h"
#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/montecarlo.h"

namespace test_support {

inline constexpr const char* derived_names[] = {"density", "running mean", "running spread",
                                                "first derivative", "second derivative"};

struct ExportedCurve {
    std::vector<double> x, values;  // per column
    std::vector<int> rows;          // where each value was drawn
    std::string error;              // the action's error text, if it failed
};

// Draws derived function type alone on a cleared picture and reads back
// what the table of the picture's record holds: one row per column.
inline ExportedCurve exported_curve(canvas::Picture& picture, int type, double sigma) {
    canvas::clear_plot(picture);
    ExportedCurve e;
    try {
        montecarlo::plot_derived(type, sigma);
    } catch (const numerics::ActionError& error) {
        e.error = error.what();
        return e;
    }
    for (const canvas::CurveTable::Row& row :
         canvas::tabulate(picture.curves(), picture.width()).rows) {
        e.x.push_back(row.x);
        e.values.push_back(row.values.at(0).value_or(NAN));
    }
    for (const canvas::CurvePoint& p : picture.curves().at(0).points)
        e.rows.push_back(p.row);
    return e;
}

// How far an exported curve lies from the reference: the largest difference
// over the compared columns, relative to the reference's largest magnitude,
// and the column where it is largest. Both curves have a value in every
// column.
struct Deviation {
    double relative = 0;
    int column = 0;
    std::string describe(const std::vector<double>& got, const std::vector<double>& want) const {
        std::ostringstream os;
        os.precision(17);
        os << relative << " of the curve's largest magnitude, at column " << column << ": "
           << got[column] << " against " << want[column];
        return os.str();
    }
};

inline Deviation deviation(
    const std::vector<double>& got, const std::vector<double>& want,
    const std::function<bool(int column)>& compared = [](int) { return true; }) {
    double largest = 0;
    for (const double v : want)
        largest = std::max(largest, std::fabs(v));
    Deviation d;
    for (std::size_t g = 0; g < want.size(); ++g) {
        if (!compared(static_cast<int>(g))) continue;
        const double r = std::fabs(got[g] - want[g]) / largest;
        if (!(r <= d.relative)) {  // a NaN on either side is the largest deviation
            d.relative = std::isnan(r) ? INFINITY : r;
            d.column = static_cast<int>(g);
            if (std::isnan(r)) break;
        }
    }
    return d;
}

}  // namespace test_support
