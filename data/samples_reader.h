// Samples from a text file: one number per line, one line of numbers, or a
// table as CSV writes it (RFC 4180 quoting, an optional header line, cells
// separated by commas, semicolons, tabs or blanks; lines end at LF, CR LF or
// CR), in UTF-8 or else read as Windows-1252. Numbers are C-locale decimals with an optional sign
// and exponent, whatever the user's locale; where cells are separated by semicolons or tabs, or
// where the reader is told so, the decimal sign may be a comma, as spreadsheets write them where
// that is the custom. Lines starting with '#' and empty lines are skipped; an empty cell, NA or NaN
// (in any case, NaN with a sign too) is a missing value, skipped and counted.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace samples_reader {

// A file that cannot give samples. The text names the file and, where there
// is one, the line: data.csv, line 17: "abc" is not a number
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Refused before they are read whole.
inline constexpr std::uint64_t max_file_bytes = std::uint64_t{2} << 30;
inline constexpr std::int64_t max_values = 100'000'000;

struct Column {
    std::vector<double> values;  // its numbers in file order, while all its cells are numbers
    std::int64_t missing = 0;    // empty cells, NA and NaN
    std::string fault;           // the message for its first cell that is no number, if any
    // The message for its first number that is not positive (<= 0), which
    // has no logarithm; empty if every number is positive.
    std::string not_positive;
    // Where weights are read, the message for its first number that is no
    // weight (negative) or no count (also not whole); empty if none.
    std::string not_weight;

    // Every non-empty cell is a number, and there is one.
    bool numeric() const { return fault.empty() && !values.empty(); }
};

// Texts end to end, each found by its number: a header of very many names
// takes little more than its own text.
class Names {
  public:
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const;
    void push_back(std::string_view name);

  private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

// Whether a column of the file weighs the values: non-negative weights, or
// counts (non-negative whole numbers, each value standing that many times).
enum class Weighing { none, weights, counts };

// How a file is read.
struct ReadOptions {
    bool decimal_comma = false;  // cells use a comma as the decimal sign, which cannot separate
    // With weights, every column keeps a missing cell as a NaN in its place,
    // so that columns stay aligned row by row, and notes its first number
    // that is no weight.
    Weighing weighing = Weighing::none;
};

struct Table {
    std::string file;  // the file's name, as the messages give it
    bool header = false;
    Names names;  // the header's, one a column
    // One a cell of the first row, made once a row of data follows it: a
    // header alone has none.
    std::vector<Column> columns;
    ReadOptions read_with;
    bool decimal_comma = false;  // its numbers were read with a decimal comma, as told or found
    // Every line is two cells of digits only, separated by a comma, without
    // a header: the mark of numbers written with a decimal comma, though
    // read as two columns.
    bool two_digit_columns = false;
    // Its bytes are not UTF-8: the header and the messages read them as
    // Windows-1252 (numbers are the same in both).
    bool windows_1252 = false;

    // How many columns the first row makes.
    std::size_t width() const { return std::max(names.size(), columns.size()); }
    // The column's name in the header; empty without one.
    std::string_view name(std::size_t column) const {
        return column < names.size() ? names[column] : std::string_view();
    }
    // "score", or "column 2" where the file has no header.
    std::string label(std::size_t column) const;
};

// For a table that bears the mark of decimal commas, the warning that says
// so, naming the file; else an empty string.
std::string decimal_comma_warning(const Table& table);
// For a table read as Windows-1252, the note that says so; else an empty string.
std::string encoding_note(const Table& table);

// Reads a table from text that comes piece by piece, as from a file; the
// pieces may end anywhere. expected_bytes, the whole text's size where it is
// known, sizes the column of a one-column file at once.
class TableReader {
  public:
    TableReader(std::string file, std::uint64_t expected_bytes, ReadOptions options = {});
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    void feed(std::string_view piece);
    // The table, with the errors that parse() names.
    Table finish();

  private:
    std::unique_ptr<class Parser> parser_;
};

// How far a read has come, read by another thread while it runs, and its
// way to stop the read.
struct ReadProgress {
    std::atomic<std::uint64_t> bytes_read{0};   // of the file as stored (compressed, for .gz)
    std::atomic<std::uint64_t> total_bytes{0};  // the file's size as stored; 0 for a pipe
    std::atomic<bool> cancelled{false};         // set to stop the read
};

// Thrown by read() once its progress is cancelled; nothing is kept.
class Cancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "the read was cancelled"; }
};

// The table a file's text holds; `file` names it in messages. Throws
// FileError for a row with fewer cells than the header (or than the first
// row, without one), a quoted cell that does not end, a UTF-16 text or a
// NUL byte, or more than max_values numbers; std::bad_alloc, before it
// takes the memory, for a first row too wide for the memory budget.
Table parse(std::string_view text, const std::string& file, ReadOptions options = {});
// The same for a file on disk or a stream (a pipe), read piece by piece,
// inflated where it is gzip-compressed; also throws FileError for a file
// that cannot be read (with the system's reason), that ends before the size
// it had when opened, or whose text is larger than max_file_bytes. With
// progress, says how far it has come there, and throws Cancelled soon after
// progress->cancelled is set, also while a pipe waits for its writer.
Table read(const std::string& path, ReadOptions options = {}, ReadProgress* progress = nullptr);

// The index of the column `column` names (a header name, else a number
// counting from 1), or without a name the first column whose every
// non-empty cell is a number. Throws FileError for a column that is missing
// (listing those there are) or not all numbers, for a file without any such
// column (naming the first line that breaks the first column) and for a
// file without numbers. Where `column` is both a header name and another
// column's number, the name holds, and `note` (if given) says so.
std::size_t choose(const Table& table, const std::string& column = {}, std::string* note = nullptr);

// The numbers of one column, sorted, and what the window says of them.
struct Samples {
    std::string file;
    std::vector<double> sorted;
    std::int64_t missing = 0;
    // Where the values are weighed: each different value once in `sorted`,
    // its weights added here beside it (all > 0); empty: each counts once.
    std::vector<double> weights;

    double smallest() const { return sorted.front(); }
    double largest() const { return sorted.back(); }
};

// Sorts finite numbers, -0 before 0, as fast as the cores can.
void sort_values(std::vector<double>& values);

// Moves the chosen column's numbers out of the table and sorts them. Throws
// FileError for fewer than two different values.
Samples take_sorted(Table& table, std::size_t column);

// The chosen column's numbers weighed by those of weight_column (read with
// ReadOptions::weighing), sorted as pairs, equal values' weights added. A
// row where either cell is missing counts as missing; a zero weight leaves
// its value out. Throws FileError for the weights' first number that is no
// weight (naming its line), for weights that are the values' own column,
// for weights all zero (naming the weights by weight_name) and for fewer
// than two different values left.
Samples take_weighted(Table& table, std::size_t column, std::size_t weight_column,
                      const std::string& weight_name);

// A support with a lower bound, an upper bound, both or neither.
struct Support {
    std::optional<double> from, to;
};
// Throws FileError unless the support holds every value: none below `from`
// and none above `to` where given, with from < to where both are.
void check_support(const Samples& samples, const Support& support);

// For a log scale: throws FileError naming the line and the value of the
// column's first number that is not positive.
void check_positive(const Table& table, std::size_t column);
// The samples, checked against their support (in the file's units) by
// check_support, become their natural logarithms. Throws FileError, with
// nothing changed, for a support that does not begin above 0, for ends
// with the same logarithm, and for values whose logarithms are fewer than
// two different numbers.
void take_logarithms(Samples& samples, const Support& support);

// How many columns hold numbers only.
std::size_t numeric_columns(const Table& table);
// Which column `choose` took without a name, where several hold numbers:
// `took "year" (column 1 of 2 with numbers; --column names another)`; empty
// where it was the only one.
std::string column_note(const Table& table, std::size_t column);

}  // namespace samples_reader
