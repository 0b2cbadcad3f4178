// The curves a picture shows, as a table of numbers to keep: CSV for a file
// (RFC 4180) and tab-separated text for a spreadsheet's clipboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/curve_table.h"

namespace curve_data {

// The interval own samples were loaded on: position 0 is `from`, 1 is `to`.
struct FileUnits {
    double from = 0.0;
    double to = 1.0;

    double value_at(double position) const {
        return static_cast<double>(from + position * (to - static_cast<long double>(from)));
    }
};

// "column", "x", "value" with file units, then the curves' names; a name met
// again gets "_2", "_3", ... so that every heading is unique.
std::vector<std::string> headings(const canvas::CurveTable& table, bool with_value);

struct Format {
    char separator;
    std::string_view line_end;
};
// RFC 4180: commas, CRLF, a cell quoted where it holds a separator, a quote
// or a line end.
inline constexpr Format csv{',', "\r\n"};
// What spreadsheets take from the clipboard.
inline constexpr Format tab_separated{'\t', "\n"};

// A heading line, then one line per row: its column, its x, the value in the
// file's units where given, then each curve's value, empty where a curve has
// no vertex in the column. Reals are the shortest text that reads back to the
// same double, with a point whatever the locale.
std::string write_table(const canvas::CurveTable& table, const std::optional<FileUnits>& units,
                        Format format);

}  // namespace curve_data
