// Tables of numbers as text to keep: CSV for a file (RFC 4180) and
// tab-separated text for a spreadsheet's clipboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace table_writer {

struct Table {
    std::vector<std::string> headings;
    // A cell per heading; an empty one where a row has no number there.
    std::vector<std::vector<std::optional<double>>> rows;
};

struct Format {
    char separator;
    std::string_view line_end;
};
// RFC 4180: commas, CRLF, a cell quoted where it holds a separator, a quote
// or a line end.
inline constexpr Format csv{',', "\r\n"};
// What spreadsheets take from the clipboard.
inline constexpr Format tab_separated{'\t', "\n"};

// The headings as written: a name met again gets "_2", "_3", ... so that
// every heading is unique.
std::vector<std::string> unique_headings(const std::vector<std::string>& headings);

// A heading line, then one line per row. Numbers are the shortest text that
// reads back to the same double, with a point whatever the locale.
std::string write(const Table& table, Format format);

}  // namespace table_writer
