/*
 * Builds the whole text in one string: the headings and then each row become a list of cell texts,
 * which one helper quotes, joins and ends as the format says.
 */
#include "data/table_writer.h"

#include <map>

#include "data/number_text.h"

namespace table_writer {

namespace {

std::string cell(const std::string& text, Format format) {
    // The separator comes from the format, so 1,5 is quoted in CSV but stays bare in tab-separated
    // text.
    if (text.find_first_of(std::string{format.separator, '"', '\r', '\n'}) == std::string::npos)
        return text;
    std::string quoted = "\"";
    // A quote inside the cell is doubled: a"b becomes "a""b".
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

std::vector<std::string> unique_headings(const std::vector<std::string>& headings) {
    std::vector<std::string> names;
    std::map<std::string, int> seen;
    for (const std::string& heading : headings) {
        const int n = ++seen[heading];
        names.push_back(n == 1 ? heading : heading + "_" + std::to_string(n));
    }
    return names;
}

std::string write(const Table& table, Format format) {
    std::string out;
    write_line(out, unique_headings(table.headings), format);
    std::vector<std::string> cells;
    // Row lengths are not checked against the headings; the caller must keep them equal.
    for (const std::vector<std::optional<double>>& row : table.rows) {
        // Without this, each line would repeat the cells of the rows before it.
        cells.clear();
        // A missing number still adds an empty cell, so later ones stay under their headings: 1,
        // none, 3 gives 1,,3 in CSV.
        for (const std::optional<double>& value : row)
            cells.push_back(value ? number_text::shortest(*value) : std::string());
        write_line(out, cells, format);
    }
    return out;
}

}  // namespace table_writer
