#include "data/table_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

table_writer::Table two_curves(const char* first, const char* second) {
    return {{"column", "x", first, second},
            {{0, 0.0, 0.1, 3.0},
             {2, 1.0 / 3, std::nullopt, -2.5e-300},
             {5, 1.0, std::numeric_limits<double>::max(), 0.0}}};
}

}  // namespace

// A header, then a row per line; reals as the shortest text that reads back
// to the same double; an empty cell where a row has no number.
TEST(TableWriter, WritesEveryRowWithTheShortestExactNumbers) {
    EXPECT_EQ(table_writer::write(two_curves("exact", "sensed"), table_writer::csv),
              "column,x,exact,sensed\r\n"
              "0,0,0.1,3\r\n"
              "2,0.3333333333333333,,-2.5e-300\r\n"
              "5,1,1.7976931348623157e+308,0\r\n");
    EXPECT_EQ(table_writer::write(two_curves("exact", "sensed"), table_writer::tab_separated),
              "column\tx\texact\tsensed\n"
              "0\t0\t0.1\t3\n"
              "2\t0.3333333333333333\t\t-2.5e-300\n"
              "5\t1\t1.7976931348623157e+308\t0\n");
}

// Headings stay unique and a cell that holds the separator, a quote or a
// line end is quoted, its quotes doubled.
TEST(TableWriter, KeepsHeadingsUniqueAndQuotesWhereNeeded) {
    EXPECT_EQ(table_writer::unique_headings({"column", "x", "value", "x", "x"}),
              (std::vector<std::string>{"column", "x", "value", "x_2", "x_3"}));
    const std::string csv = table_writer::write(two_curves("a,b", "say \"hi\""), table_writer::csv);
    EXPECT_EQ(csv.substr(0, csv.find('\r')), "column,x,\"a,b\",\"say \"\"hi\"\"\"");
}
