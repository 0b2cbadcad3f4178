#include <gtest/gtest.h>

#include <limits>

#include "canvas/curve_table.h"
#include "numerics/curve_data.h"

namespace {

canvas::CurveTable two_curves(const char* first, const char* second) {
    canvas::CurveTable table;
    table.curves = {{first, 15}, {second, 1}};
    table.rows = {{0, 0.0, {0.1, 3.0}},
                  {2, 1.0 / 3, {std::nullopt, -2.5e-300}},
                  {5, 1.0, {std::numeric_limits<double>::max(), 0.0}}};
    return table;
}

}  // namespace

// A header, then a row per column; reals as the shortest text that reads
// back to the same double; an empty cell where a curve has no vertex.
TEST(CurveData, WritesEveryRowWithTheShortestExactNumbers) {
    EXPECT_EQ(curve_data::write_table(two_curves("exact", "sensed"), std::nullopt, curve_data::csv),
              "column,x,exact,sensed\r\n"
              "0,0,0.1,3\r\n"
              "2,0.3333333333333333,,-2.5e-300\r\n"
              "5,1,1.7976931348623157e+308,0\r\n");
    EXPECT_EQ(curve_data::write_table(two_curves("exact", "sensed"), curve_data::FileUnits{-1, 3},
                                      curve_data::tab_separated),
              "column\tx\tvalue\texact\tsensed\n"
              "0\t0\t-1\t0.1\t3\n"
              "2\t0.3333333333333333\t0.33333333333333326\t\t-2.5e-300\n"
              "5\t1\t3\t1.7976931348623157e+308\t0\n");
}

// Headings stay unique and a cell that holds the separator, a quote or a
// line end is quoted, its quotes doubled.
TEST(CurveData, KeepsHeadingsUniqueAndQuotesWhereNeeded) {
    EXPECT_EQ(curve_data::headings(two_curves("x", "x"), true),
              (std::vector<std::string>{"column", "x", "value", "x_2", "x_3"}));
    const std::string csv =
        curve_data::write_table(two_curves("a,b", "say \"hi\""), std::nullopt, curve_data::csv);
    EXPECT_EQ(csv.substr(0, csv.find('\r')), "column,x,\"a,b\",\"say \"\"hi\"\"\"");
}
