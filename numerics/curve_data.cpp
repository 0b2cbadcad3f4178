/*
 * Turns a curve table into delimited text built up in one string, the heading line first and then
 * the rows, with the same quoting for both. Whether file units are given decides the value column
 * for headings and rows alike, which keeps them aligned.
 */
#include "numerics/curve_data.h"

#include <map>

#include "numerics/sample_file.h"

namespace curve_data {

namespace {

std::string cell(const std::string& text, Format format) {
    // Line breaks force quotes in either format, since a bare one would end the row early.
    if (text.find_first_of(std::string{format.separator, '"', '\r', '\n'}) == std::string::npos)
        return text;
    std::string quoted = "\"";
    // Inner quotes are doubled, so a"b becomes "a""b".
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

void write_line(std::string& out, const std::vector<std::string>& cells, Format format) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += format.separator;
        out += cell(cells[i], format);
    }
    out += format.line_end;
}

}  // namespace

std::vector<std::string> headings(const canvas::CurveTable& table, bool with_value) {
    std::vector<std::string> names = {"column", "x"};
    if (with_value) names.push_back("value");
    std::map<std::string, int> seen;
    // The fixed columns count as already met, so a curve named x is headed x_2.
    for (const std::string& name : names)
        seen[name] = 1;
    for (const canvas::CurveTable::Heading& curve : table.curves) {
        const int n = ++seen[curve.name];
        names.push_back(n == 1 ? curve.name : curve.name + "_" + std::to_string(n));
    }
    return names;
}

std::string write_table(const canvas::CurveTable& table, const std::optional<FileUnits>& units,
                        Format format) {
    std::string out;
    write_line(out, headings(table, units.has_value()), format);
    std::vector<std::string> cells;
    for (const canvas::CurveTable::Row& row : table.rows) {
        cells = {std::to_string(row.column), sample_file::number_text(row.x)};
        if (units) cells.push_back(sample_file::number_text(units->value_at(row.x)));
        // A missing value still adds an empty cell; skipping it would shift later curves under
        // wrong headings.
        for (const std::optional<double>& value : row.values)
            cells.push_back(value ? sample_file::number_text(*value) : std::string());
        write_line(out, cells, format);
    }
    return out;
}

}  // namespace curve_data
