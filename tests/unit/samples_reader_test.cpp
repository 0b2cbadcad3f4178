// Own samples from text files: what is read, and every refusal with its line.
#include "data/samples_reader.h"

#include <gtest/gtest.h>

#define ZLIB_CONST
#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/reader_testing.h"
#include "data/text_source.h"
#include "numerics/testing.h"

namespace {

using samples_reader::FileError;

// What a read gives: the table, or the message it was refused with.
struct Outcome {
    std::optional<samples_reader::Table> table;
    std::string message;
};

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) {
               return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
           });
}

// The same message, or the same table: every field, the numbers to the bit.
void expect_same(const Outcome& one, const Outcome& other) {
    EXPECT_EQ(one.message, other.message);
    ASSERT_EQ(one.table.has_value(), other.table.has_value());
    if (!one.table) return;
    const samples_reader::Table &p = *one.table, &g = *other.table;
    EXPECT_EQ(p.file, g.file);
    EXPECT_EQ(p.header, g.header);
    EXPECT_EQ(p.read_with.decimal_comma, g.read_with.decimal_comma);
    EXPECT_EQ(p.decimal_comma, g.decimal_comma);
    EXPECT_EQ(p.two_digit_columns, g.two_digit_columns);
    EXPECT_EQ(p.windows_1252, g.windows_1252);
    ASSERT_EQ(p.names.size(), g.names.size());
    for (std::size_t i = 0; i < p.names.size(); ++i)
        EXPECT_EQ(p.names[i], g.names[i]);
    ASSERT_EQ(p.columns.size(), g.columns.size());
    for (std::size_t i = 0; i < p.columns.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i + 1));
        EXPECT_TRUE(same_bits(p.columns[i].values, g.columns[i].values));
        EXPECT_EQ(p.columns[i].missing, g.columns[i].missing);
        EXPECT_EQ(p.columns[i].fault, g.columns[i].fault);
        EXPECT_EQ(p.columns[i].not_positive, g.columns[i].not_positive);
        EXPECT_EQ(p.columns[i].not_weight, g.columns[i].not_weight);
    }
}

// With its whole lines parsed in pieces of piece_bytes bytes or more, each
// on a core of its own; SIZE_MAX: by the one scan alone.
Outcome read_in_pieces(const std::string& text, samples_reader::ReadOptions options,
                       std::size_t piece_bytes) {
    samples_reader::testing::set_piece_bytes(piece_bytes);
    Outcome outcome;
    try {
        outcome.table = samples_reader::parse(text, "data.csv", options);
    } catch (const FileError& e) {
        outcome.message = e.what();
    }
    samples_reader::testing::set_piece_bytes(0);
    return outcome;
}

// Split anywhere between lines, the text reads as the one scan reads it.
void expect_every_split_alike(const std::string& text, samples_reader::ReadOptions options) {
    const Outcome one = read_in_pieces(text, options, SIZE_MAX);
    for (std::size_t bytes = 1; bytes <= text.size(); ++bytes) {
        SCOPED_TRACE("pieces of " + std::to_string(bytes) + " bytes");
        expect_same(read_in_pieces(text, options, bytes), one);
    }
}

struct Read {
    const char* name;
    std::string text;
    std::string column;  // as --column gives it; empty: the first numeric one
    std::string label;
    std::vector<double> values;  // in file order
    std::int64_t missing;
    bool decimal_comma = false;      // the reader is told that cells use a decimal comma
    bool two_digit_columns = false;  // the table bears the mark of decimal commas
    bool windows_1252 = false;       // its bytes are not UTF-8
};

void PrintTo(const Read& r, std::ostream* out) { *out << r.name; }

// The text with each LF turned into `end`, for a text without CRs: lines
// that end so are the same lines.
std::string with_line_ends(const std::string& text, const std::string& end) {
    if (text.find('\r') != std::string::npos) return text;
    std::string ended;
    for (const char c : text)
        ended += c == '\n' ? end : std::string(1, c);
    return ended;
}

const char* const line_ends[] = {"\n", "\r", "\r\n"};

class Reads : public ::testing::TestWithParam<Read> {};

// Whole, and piece by piece with the pieces ending anywhere, as a file
// comes in: a byte at a time, each gone once it has been read; and with its
// lines parsed in pieces split anywhere; with its lines ended by LF, CR or
// CR LF.
TEST_P(Reads, TheChosenColumnHoldsItsNumbers) {
    for (const char* end : line_ends) {
        const Read& r = GetParam();
        const std::string text = with_line_ends(r.text, end);
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        expect_every_split_alike(text, {r.decimal_comma});
        const samples_reader::ReadOptions options{r.decimal_comma};
        samples_reader::TableReader bytes("data.csv", text.size(), options);
        for (const char c : text)
            bytes.feed(*std::make_unique<std::string>(1, c));
        for (const samples_reader::Table& table :
             {samples_reader::parse(text, "data.csv", options), bytes.finish()}) {
            const std::size_t index = samples_reader::choose(table, r.column);
            const samples_reader::Column& c = table.columns[index];
            EXPECT_EQ(table.label(index), r.label);
            EXPECT_EQ(c.values, r.values);
            EXPECT_EQ(c.missing, r.missing);
            EXPECT_EQ(table.two_digit_columns, r.two_digit_columns);
            EXPECT_EQ(table.windows_1252, r.windows_1252);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Reads,
    ::testing::Values(
        Read{"OneNumberPerLine",
             "1\n2.5\n-3e-1\n+4\n.5\n",
             "",
             "column 1",
             {1, 2.5, -0.3, 4, 0.5},
             0},
        Read{"OneColumnOfEveryForm",
             "x\n1\n-0\n5\r\n1e-999\nNaN\n+4\n7.\n.5\n-.25e1\n 6\n",
             "",
             "x",
             {1, -0.0, 5, 0, 4, 7, 0.5, -2.5, 6},
             1},
        Read{"ByteOrderMarkAndCrLf", "\xEF\xBB\xBFx\r\n1\r\n2\r\n", "", "x", {1, 2}, 0},
        Read{"LastLineWithoutEnd", "x\n1\n2", "", "x", {1, 2}, 0},
        Read{"CommentsAndEmptyLines",
             "# a \"note\n\n1\n# more\n   \n2\n\n",
             "",
             "column 1",
             {1, 2},
             0},
        Read{"TextColumnFirst", "name,score\nann,3\nbob,4\n", "", "score", {3, 4}, 0},
        Read{
            "QuotedHeaderAndCells", "\"a, b\",\"c\"\n\"1\", 2\n 3 ,\"4\"\n", "", "a, b", {1, 3}, 0},
        Read{"DoubledQuotes", "\"say \"\"hi\"\"\",v\nx,1\n", "", "v", {1}, 0},
        Read{"QuotedLineEnd", "note,v\n\"two\nlines\",1\nx,2\n", "", "v", {1, 2}, 0},
        Read{"Semicolons", "a;b\n1;2\n5;6\n", "b", "b", {2, 6}, 0},
        Read{"Tabs", "a b\tc\n1\t2\n3\t4\n", "", "a b", {1, 3}, 0},
        Read{"Blanks", "1  2\n 3 4 \n", "2", "column 2", {2, 4}, 0},
        Read{"HeaderWithABlank", "my values\n1\n2\n", "", "my values", {1, 2}, 0},
        Read{"MissingValues", "x,y\n1,\n2,3\nNA,4\nnan,nAn\n", "", "x", {1, 2}, 2},
        Read{"MissingValuesOfTheSecond", "x,y\n1,\n2,3\nNA,4\n", "y", "y", {3, 4}, 1},
        Read{"ColumnByNumber", "a,b\n1,2\n", "2", "b", {2}, 0},
        Read{"BelowTheSmallestDouble", "1e-999\n-1e-999\n1\n", "", "column 1", {0, -0.0, 1}, 0},
        Read{"ExtraCellsAreNotRead", "a,b\n1,2,x\n3,4,y\n", "", "a", {1, 3}, 0},
        Read{"DecimalCommasWithSemicolons", "a;b\n1,5;x\n-2,25;y\n", "", "a", {1.5, -2.25}, 0},
        Read{"DecimalCommasWithTabs", "1\t2,5e1\n\"3,5\"\t4\n", "", "column 1", {1, 3.5}, 0},
        Read{"DecimalCommasAsTold", "1,5\n2,25\n3\n", "", "column 1", {1.5, 2.25, 3}, 0, true},
        Read{"DecimalCommasAsToldWithSemicolons", "x;y\n1;2,5\n", "y", "y", {2.5}, 0, true},
        Read{"TwoColumnsOfDigitsBearTheMark",
             "1,5\n2,25\n3,75\n",
             "",
             "column 1",
             {1, 2, 3},
             0,
             false,
             true},
        Read{"AQuoteInsideAHeaderName", "height\",weight\n1,2\n3,4\n", "", "height\"", {1, 3}, 0},
        Read{"LoneCarriageReturns", "1\r2\r3\r", "", "column 1", {1, 2, 3}, 0},
        Read{"EveryLineEnd", "x;y\r\n1;2\r3;4\n5;6", "y", "y", {2, 4, 6}, 0},
        Read{"OneLineOfNumbers", "3.1 2.7 NA 5.0\n", "", "column 1", {3.1, 2.7, 5.0}, 1},
        Read{"OneLineWithCommas", "3.1,2.7,4.4", "", "column 1", {3.1, 2.7, 4.4}, 0},
        Read{"SignedNaNsAreMissing", "x\n1\n-nan\n+NaN\n-NAN\n2\n", "", "x", {1, 2}, 3},
        Read{"BlankLinesAndCommentsFirst",
             "\n\n  \r\n# \"a\r#\n\t\n\r\rx\n\n# b\n 1\n2\n",
             "",
             "x",
             {1, 2},
             0},
        Read{"BlankLinesFirstWithTabs", "\n \n\na\tb\n\n1\t2\n", "", "a", {1}, 0},
        Read{"AUTF8Header",
             "temp\xC3\xA9rature \xC2\xB0"
             "F\n1\n2\n",
             "",
             "temp\xC3\xA9rature \xC2\xB0"
             "F",
             {1, 2},
             0},
        Read{"AWindows1252Header",
             "temp\xE9rature \xB0"
             "F\n1\n2\n",
             "",
             "temp\xC3\xA9rature \xC2\xB0"
             "F",
             {1, 2},
             0,
             false,
             false,
             true},
        Read{"AWindows1252ByteAfterTheNumbers",
             "x\n1\n2\n# \x80 100\n",
             "",
             "x",
             {1, 2},
             0,
             false,
             false,
             true}),
    [](const auto& row) { return std::string(row.param.name); });

struct Refusal {
    const char* name;
    std::string text;
    std::string column;
    std::string message;
    bool decimal_comma = false;
};

// A failure names the case, not the row's bytes.
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Whole, and a byte at a time: the lines are counted alike on both paths,
// also where a line end lies inside quotes or a comment holds a quote; and
// with its lines parsed in pieces split anywhere.
TEST_P(Refusals, NameTheFileTheLineAndTheFault) {
    for (const char* end : line_ends) {
        const Refusal& r = GetParam();
        const std::string text = with_line_ends(r.text, end);
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        expect_every_split_alike(text, {r.decimal_comma});
        const samples_reader::ReadOptions options{r.decimal_comma};
        const auto whole = [&] { return samples_reader::parse(text, "data.csv", options); };
        const auto bytes = [&] {
            samples_reader::TableReader reader("data.csv", text.size(), options);
            for (const char c : text)
                reader.feed(std::string(1, c));
            return reader.finish();
        };
        for (const auto& [how, read] :
             {std::pair<const char*, std::function<samples_reader::Table()>>{"whole", whole},
              {"a byte at a time", bytes}}) {
            try {
                samples_reader::Table table = read();
                samples_reader::take_sorted(table, samples_reader::choose(table, r.column));
                ADD_FAILURE() << how << ": read without a fault";
            } catch (const FileError& e) {
                EXPECT_EQ(std::string(e.what()), r.message) << how;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Refusals,
    ::testing::Values(
        Refusal{"NotANumber", "x\n1\nabc\n2\n", "", "data.csv, line 3: \"abc\" is not a number"},
        Refusal{"ADecimalComma", "x\n1\n2,5\n", "",
                "data.csv, line 3: \"2,5\" is not a number (if the comma is a decimal sign: "
                "--decimal-comma)"},
        Refusal{"APointAndAComma", "a;b\n1,5;2\n1.234,5;3\n", "a",
                "data.csv, line 3: \"1.234,5\" holds both a point and a comma"},
        Refusal{"APointAfterACommaWithSemicolons", "a;b\n1,5;2\n2.5;3\n", "a",
                "data.csv, line 3: \"2.5\" has a decimal point, where line 2 has a decimal comma"},
        Refusal{"ACommaAfterAPointWithTabs", "a\tb\n1.5\t2\n2,5\t3\n", "a",
                "data.csv, line 3: \"2,5\" has a decimal comma, where line 2 has a decimal point"},
        Refusal{"APointWhereToldOfCommas", "1,5\n2.5\n", "",
                "data.csv, line 2: \"2.5\" has a decimal point, where the numbers have a decimal "
                "comma",
                true},
        Refusal{"UTF16WithItsMark",
                std::string("\xFF\xFE"
                            "1\0\n\0",
                            6),
                "", "data.csv: not a UTF-8 text file (UTF-16?)"},
        Refusal{"UTF16WithoutAMark",
                std::string("1\0\n\0"
                            "2\0\n\0",
                            8),
                "", "data.csv, line 1: a NUL byte: not a UTF-8 text file (UTF-16?)"},
        Refusal{"ANulByteInAQuotedCell", std::string("x\n1\n\"a\0b\"\n", 10), "",
                "data.csv, line 3: a NUL byte: not a UTF-8 text file (UTF-16?)"},
        Refusal{"ControlBytesShownEscaped", "x\n1\n\"\x1b[31m\tred\r\n\"\n", "",
                "data.csv, line 3: \"\\x1B[31m\\tred\\r\\n\" is not a number"},
        Refusal{"ALongCellCutBetweenCharacters", "x\n1\n" + std::string(39, 'a') + "\xC3\xA9z\n",
                "", "data.csv, line 3: \"" + std::string(39, 'a') + "\xC3\xA9…\" is not a number"},
        Refusal{"Infinity", "x\n1\n\ninf\n", "",
                "data.csv, line 4: \"inf\" is not a finite number"},
        Refusal{"BeyondTheLargestDouble", "1\n-1e999\n", "",
                "data.csv, line 2: \"-1e999\" is not a finite number"},
        Refusal{"NoColumnOfNumbersOnly", "a,b\nq,1\nr,s\n", "",
                "data.csv, line 2: \"q\" is not a number"},
        Refusal{"TheNamedColumnBreaks", "a,b\n1,2\n3,x\n", "b",
                "data.csv, line 3: \"x\" is not a number"},
        Refusal{"FewerCellsThanTheHeader", "a,b,c\n1,2,3\n4,5\n", "",
                "data.csv, line 3: 2 cells where the header has 3"},
        Refusal{"FewerCellsThanTheFirstRow", "# data\n1,2\n3\n", "",
                "data.csv, line 3: 1 cell where line 2 has 2 (if the comma is a decimal sign: "
                "--decimal-comma)"},
        Refusal{"AWholeNumberAmongDecimalCommas", "1,5\n2,25\n3\n", "",
                "data.csv, line 3: 1 cell where line 1 has 2 (if the comma is a decimal sign: "
                "--decimal-comma)"},
        Refusal{"ALineOfATabIsTwoEmptyCells", "a\tb\tc\n1\t2\t3\n\t\n", "",
                "data.csv, line 3: 2 cells where the header has 3"},
        Refusal{"AfterAQuotedLineEnd", "note,v\n\"two\nlines\",1\nx,abc\n", "v",
                "data.csv, line 4: \"abc\" is not a number"},
        Refusal{"AfterAHeaderOfThreeLines", "\"a\nb\nc\",v\nx,1\n5\n", "",
                "data.csv, line 5: 1 cell where the header has 2"},
        Refusal{"AfterACommentWithAnOpenQuote", "x\n1\n# say \"hi\n2\nabc\n", "",
                "data.csv, line 5: \"abc\" is not a number"},
        Refusal{"AQuoteWithoutEnd", "x\n1\n\"2\n3\n", "",
                "data.csv, line 3: a quoted cell has no end"},
        Refusal{"TextAfterAClosingQuote", "x,y\n\"1\" 2,3\n", "",
                "data.csv, line 2: text after a closing quote"},
        Refusal{"NothingAtAll", "", "", "data.csv: no numbers"},
        Refusal{"OnlyComments", "# nothing\n", "", "data.csv: no numbers"},
        Refusal{"OnlyMissingValues", "x\nNA\n\"\"\n", "", "data.csv: no numbers"},
        Refusal{"AColumnNotThere", "a,b\n1,2\n", "c",
                "data.csv: no column \"c\"; its columns are \"a\" and \"b\""},
        Refusal{"AColumnNumberNotThere", "a,b\n1,2\n", "3",
                "data.csv: no column \"3\"; its columns are \"a\" and \"b\""},
        Refusal{"AColumnNotThereWithoutAHeader", "1,2\n3,4\n", "x",
                "data.csv: no column \"x\"; it has columns 1 to 2"},
        Refusal{"AColumnWithoutNumbers", "a,b\n1,NA\n2,\n", "b", "data.csv: no numbers in b"},
        Refusal{"AHeaderNameShownEscaped",
                "\"a\x01"
                "b\",c\nNA,1\n",
                "a\x01"
                "b",
                "data.csv: no numbers in a\\x01b"},
        Refusal{"OneValueOnly", "x\n5\n5\n5\n", "", "data.csv: fewer than two different values"},
        Refusal{"AfterBlankLinesAndComments", "\n\n \n# a\n\nx\n1\nabc\n", "",
                "data.csv, line 8: \"abc\" is not a number"},
        Refusal{"ALeadingTabIsTwoEmptyCells", "\n\t\na\tb\n1\t2\n", "",
                "data.csv, line 3: \"a\" is not a number"},
        Refusal{"ANulByteInALeadingComment", std::string("\n# a\0b\n1\n", 10), "",
                "data.csv, line 2: a NUL byte: not a UTF-8 text file (UTF-16?)"},
        Refusal{"AWindows1252CellShownAsSuch", "x\n1\n5\xB0\n", "",
                "data.csv, line 3: \"5\xC2\xB0\" is not a number"},
        Refusal{"ALongWindows1252CellCutBetweenCharacters",
                "x\n1\n" + std::string(39, 'a') + "\xE9\xE9\n", "",
                "data.csv, line 3: \"" + std::string(39, 'a') + "\xC3\xA9…\" is not a number"},
        Refusal{"NoUTF8InAColumnNameShownEscaped", "a,b\n1,2\n",
                "\xB0"
                "C",
                "data.csv: no column \"\\xB0C\"; its columns are \"a\" and \"b\""}),
    [](const auto& row) { return std::string(row.param.name); });

// What the window and the command line say beside a table they read.
TEST(Notes, NameTheColumnTakenAndTheMarkOfDecimalCommas) {
    const samples_reader::Table table = samples_reader::parse("a,b,2\n1,2,3\n", "data.csv");
    std::string note;
    EXPECT_EQ(samples_reader::choose(table, "2", &note), 2u);
    EXPECT_EQ(note, "data.csv: took the column named \"2\" (column 3), not column 2 (b)");
    note.clear();
    EXPECT_EQ(samples_reader::choose(table, "3", &note), 2u);
    EXPECT_EQ(note, "");
    EXPECT_EQ(samples_reader::decimal_comma_warning(table), "");

    EXPECT_EQ(
        samples_reader::decimal_comma_warning(samples_reader::parse("1,5\n-2,25\n", "commas.csv")),
        "commas.csv: every line is two whole numbers separated by a comma, read as two "
        "columns; if the comma is a decimal sign, read it with --decimal-comma");
    for (const char* text : {"x,y\n1,5\n", "1,5\n2,2.5\n", "1,5,3\n", "1;5\n", "\"1\",5\n"})
        EXPECT_FALSE(samples_reader::parse(text, "data.csv").two_digit_columns) << text;

    // Bytes that are not UTF-8, wherever they are: a character cut at the
    // end, an overlong form, a surrogate; UTF-8 of every length is none.
    for (const auto& [text, said] : {
             std::pair<std::string, std::string>{"\xB0"
                                                 "F\n1\n2\n",
                                                 "read as Windows-1252, not UTF-8"},
             {"x\n1\n2\n# \xE2\x82", "read as Windows-1252, not UTF-8"},
             {"\xC0\xB0\n1\n2\n", "read as Windows-1252, not UTF-8"},
             {"\xED\xA0\x80\n1\n2\n", "read as Windows-1252, not UTF-8"},
             {"\xC2\xB0 \xE2\x82\xAC \xF0\x9F\x98\x80\n1\n2\n", ""},
             {"x\n1\n2\n", ""},
         })
        EXPECT_EQ(samples_reader::encoding_note(samples_reader::parse(text, "data.csv")), said)
            << testing::PrintToString(text);
}

// A column found not to be numbers keeps neither its numbers nor their
// memory, read by the scan alone or in pieces on the cores.
TEST(FaultedColumn, GivesBackItsMemory) {
    std::string text = "a,b\n";
    for (int i = 0; i < 100'000; ++i)
        text += std::to_string(i) + ".5," + std::to_string(i) + "\n";
    text += "1,x\n";
    for (const std::size_t piece_bytes : {SIZE_MAX, std::size_t{4096}}) {
        const Outcome read = read_in_pieces(text, {}, piece_bytes);
        ASSERT_TRUE(read.table) << read.message;
        const auto& columns = read.table->columns;
        EXPECT_EQ(columns[0].values.size(), 100'001u);
        EXPECT_EQ(columns[1].fault, "data.csv, line 100002: \"x\" is not a number");
        EXPECT_EQ(columns[1].values.capacity(), 0u) << "pieces of " << piece_bytes;
    }
}

// A first row of very many cells counts against the memory budget before it
// takes the memory, as each of its cells would become a column.
TEST(WideFirstRow, CountsAgainstTheMemoryBudget) {
    std::string row;
    for (int i = 0; i < 100'000; ++i)
        row += "1.5,";
    row += "2\n";
    numerics::set_memory_budget(1 << 20);
    EXPECT_THROW(samples_reader::parse(row + row, "wide.csv"), std::bad_alloc);
    numerics::set_memory_budget(0);
    const samples_reader::Table table = samples_reader::parse(row, "wide.csv");
    ASSERT_EQ(table.columns.size(), 1u);  // one line: a sample to a cell
    EXPECT_EQ(table.columns[0].values.size(), 100'001u);
}

// Enough values for the radix sort, its passes shared by the cores: the
// order of std::sort, -0 before 0, on values that differ in every digit, in
// the low digits only, in many ties, and in a cluster too large for one
// pass over its low digits, among values spread wide.
TEST(TakeSorted, ManyValuesInTheOrderOfStdSort) {
    std::mt19937_64 random(7);
    const auto wide = [&] {
        const double x = std::ldexp(std::uniform_real_distribution<double>(1, 2)(random),
                                    std::uniform_int_distribution<int>(-1074, 1023)(random));
        return random() % 2 ? -x : x;
    };
    const auto narrow = [&] {
        return std::uniform_real_distribution<double>(1, 1 + 1e-12)(random);
    };
    const auto ties = [&] { return static_cast<double>(random() % 5) - 2.0; };
    const auto cluster = [&] { return random() % 10 ? narrow() : wide(); };
    for (const auto& [name, draw] : {std::pair<const char*, std::function<double()>>{"wide", wide},
                                     {"narrow", narrow},
                                     {"ties", ties},
                                     {"cluster", cluster}}) {
        samples_reader::Table table;
        table.columns.resize(1);
        std::vector<double>& values = table.columns[0].values;
        for (int i = 0; i < 300'007; ++i)
            values.push_back(draw());
        values.insert(values.end(), {0.0, -0.0, 0.0, -0.0});
        std::vector<double> expected = values;
        std::sort(expected.begin(), expected.end(), [](double a, double b) {
            return a < b || (a == b && std::signbit(a) && !std::signbit(b));
        });
        const samples_reader::Samples samples = samples_reader::take_sorted(table, 0);
        EXPECT_TRUE(same_bits(samples.sorted, expected)) << name;
    }
}

// A support holds every value: none below its lower bound, none above its
// upper one, where each is given.
TEST(Support, MustHoldEveryValue) {
    samples_reader::Table table = samples_reader::parse("x\n1\n4\n2\n", "data.csv");
    const samples_reader::Samples samples = samples_reader::take_sorted(table, 0);
    EXPECT_EQ(samples.sorted, (std::vector<double>{1, 2, 4}));
    using samples_reader::Support;
    for (const Support& held :
         {Support{1.0, 4.0}, Support{-0.5, 10.0}, Support{1.0, {}}, Support{{}, 4.0}, Support{}})
        samples_reader::check_support(samples, held);
    const struct {
        Support support;
        const char* message;
    } refused[] = {
        {{2.0, 10.0}, "data.csv: the support [2, 10] does not hold 1"},
        {{0.0, 3.5}, "data.csv: the support [0, 3.5] does not hold 4"},
        {{4.0, 1.0}, "data.csv: the support [4, 1] is no interval"},
        {{2.0, {}}, "data.csv: the support [2, inf) does not hold 1"},
        {{{}, 3.0}, "data.csv: the support (-inf, 3] does not hold 4"},
    };
    for (const auto& r : refused) {
        try {
            samples_reader::check_support(samples, r.support);
            ADD_FAILURE() << r.message;
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

// Where several columns hold numbers and none is named, the note says which
// was taken; a single one needs no note.
TEST(Choose, SaysWhichOfSeveralColumnsWasTaken) {
    const struct {
        const char* text;
        const char* note;
    } cases[] = {
        {"year,flow\n1871,1120\n1872,1160\n",
         "took \"year\" (column 1 of 2 with numbers; --column names another)"},
        {"name,year,flow\nA,1871,1120\nB,1872,1160\n",
         "took \"year\" (column 2 of 2 with numbers; --column names another)"},
        {"1 2 3\n4 5 6\n", "took column 1 (column 1 of 3 with numbers; --column names another)"},
        {"flow\n1120\n1160\n", ""},
        {"name,flow\nA,1120\nB,1160\n", ""},
    };
    for (const auto& c : cases) {
        const samples_reader::Table table = samples_reader::parse(c.text, "data.csv");
        EXPECT_EQ(samples_reader::column_note(table, samples_reader::choose(table)), c.note)
            << c.text;
    }
}

// A log scale takes positive values only: the first one that is not is named
// with its line (after comments, blank lines and missing cells, in a table,
// quoted, with a decimal comma, on one line of numbers); a support from 0
// or below is refused with the samples as they were.
TEST(LogScale, RefusesWhatHasNoLogarithmByItsLineAndTakesTheLogarithms) {
    const struct {
        const char* text;
        std::size_t column;
        const char* message;  // empty: every value positive
    } cases[] = {
        {"# sizes\n12\n\n3\n0\n-4\n", 0,
         "sizes.txt, line 5: 0 is not positive, so it has no logarithm"},
        {"a,b\n1,2\nNA,-0.5\n3,0\n", 1,
         "sizes.txt, line 3: -0.5 is not positive, so it has no logarithm"},
        {"a,b\n1,2\nNA,-0.5\n3,0\n", 0, ""},
        {"a;b\n1;\"-0,0\"\n2;3\n", 1,
         "sizes.txt, line 2: -0,0 is not positive, so it has no logarithm"},
        {"5 2 -1e-300 7\n", 0,
         "sizes.txt, line 1: -1e-300 is not positive, so it has no logarithm"},
        {"1e-300\n1e300\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        samples_reader::Table table = samples_reader::parse(c.text, "sizes.txt");
        try {
            samples_reader::check_positive(table, c.column);
            EXPECT_STREQ("", c.message);
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }

    samples_reader::Table table = samples_reader::parse("x\n1\n100\n10\n", "data.csv");
    samples_reader::Samples samples = samples_reader::take_sorted(table, 0);
    try {
        samples_reader::take_logarithms(samples, {0.0, 1000.0});
        ADD_FAILURE() << "a support from 0";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "data.csv: on a log scale the support must begin above 0, not 0");
    }
    EXPECT_EQ(samples.sorted, (std::vector<double>{1, 10, 100}));
    samples_reader::take_logarithms(samples, {{}, 1000.0});
    EXPECT_EQ(samples.sorted, (std::vector<double>{0, std::log(10.0), std::log(100.0)}));
}

// A column that weighs the values: read row by row beside them, wherever
// the pieces fall; the pairs sorted by value, equal values' weights added,
// a zero weight left out, a row missing either cell counted as missing;
// the first number that is no weight or no count named by its line.
TEST(Weighing, PairsEachValueWithItsRowsWeightOrRefusesByTheLine) {
    using samples_reader::Weighing;
    const struct {
        const char* text;
        Weighing weighing;
        std::size_t column, weight_column;
        std::vector<double> sorted, weights;  // as taken
        std::int64_t missing;
        const char* message;  // empty: taken
    } cases[] = {
        // clang-format off
        {"x,w\n3,0.5\n1,2\n3,0.25\n2,1e-3\n", Weighing::weights, 0, 1,
         {1, 2, 3}, {2, 1e-3, 0.75}, 0, ""},
        {"x,w\n3,1\nNA,2\n1,\n2,0\n5,4\n# note\n\n1,3\n", Weighing::counts, 0, 1,
         {1, 3, 5}, {3, 1, 4}, 2, ""},
        {"w;x\n2;1,5\n1;-0,0\n1;0\n", Weighing::counts, 1, 0,
         {-0.0, 0, 1.5}, {1, 1, 2}, 0, ""},
        {"x w\n1 2\n2 -1\n3 -2\n", Weighing::weights, 0, 1, {}, {}, 0,
         "data.csv, line 3: -1 is negative, so it is no weight"},
        {"x,w\n1,2\n2,NA\n\n3,2.5\n", Weighing::counts, 0, 1, {}, {}, 0,
         "data.csv, line 5: 2.5 is not a whole number, so it is no count"},
        {"x,w\n1,2\n2,-0\n3,-3\n", Weighing::counts, 0, 1, {}, {}, 0,
         "data.csv, line 4: -3 is negative, so it is no count"},
        {"x,w\n1,2\n2,inf\n", Weighing::weights, 0, 1, {}, {}, 0,
         "data.csv, line 3: \"inf\" is not a finite number"},
        {"x,w\n1,0\n2,0\n3,NA\n", Weighing::weights, 0, 1, {}, {}, 0,
         "data.csv: every weight in w is zero"},
        {"x,w\n1,0\n2,0\n", Weighing::counts, 0, 1, {}, {}, 0,
         "data.csv: every count in w is zero"},
        {"x,w\nNA,1\n2,\n", Weighing::counts, 0, 1, {}, {}, 0,
         "data.csv: no row holds both a value and a count"},
        {"x,w\n1,1\n1,2\n7,0\n", Weighing::counts, 0, 1, {}, {}, 0,
         "data.csv: fewer than two different values of weight above zero"},
        {"x,w\n1,1\n2,2\n", Weighing::counts, 0, 0, {}, {}, 0,
         "data.csv: the weights cannot be the values' own column (x)"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expect_every_split_alike(c.text, {false, c.weighing});
        samples_reader::Table table =
            samples_reader::parse(c.text, "data.csv", {false, c.weighing});
        try {
            const samples_reader::Samples samples = samples_reader::take_weighted(
                table, c.column, c.weight_column, std::string(table.name(c.weight_column)));
            EXPECT_STREQ("", c.message);
            EXPECT_TRUE(same_bits(samples.sorted, c.sorted));
            EXPECT_EQ(samples.weights, c.weights);
            EXPECT_EQ(samples.missing, c.missing);
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Weights read in pieces on the cores keep their rows' places: a large
// table's pairs are those of its rows, and its first bad weight is named
// by its line whichever piece holds it.
TEST(Weighing, ManyRowsReadInPiecesStayPaired) {
    std::string text = "v,w\n";
    std::vector<std::pair<double, double>> rows;
    for (int i = 0; i < 20000; ++i) {
        const bool gap = i % 97 == 0;
        const double value = (i * 7919) % 1000, weight = i % 5;
        text += (i % 89 == 0 ? std::string("NA") : std::to_string(static_cast<int>(value))) + "," +
                (gap ? std::string("") : std::to_string(static_cast<int>(weight))) + "\n";
        if (i % 89 != 0 && !gap && weight > 0) rows.emplace_back(value, weight);
    }
    std::map<double, double> summed;
    for (const auto& [value, weight] : rows)
        summed[value] += weight;
    for (const std::size_t piece_bytes : {SIZE_MAX, std::size_t{4096}, std::size_t{100}}) {
        SCOPED_TRACE(piece_bytes);
        const Outcome read =
            read_in_pieces(text, {false, samples_reader::Weighing::counts}, piece_bytes);
        ASSERT_TRUE(read.table);
        samples_reader::Table table = *read.table;
        const samples_reader::Samples samples = samples_reader::take_weighted(table, 0, 1, "w");
        ASSERT_EQ(samples.sorted.size(), summed.size());
        std::size_t i = 0;
        for (const auto& [value, weight] : summed) {
            EXPECT_EQ(samples.sorted[i], value);
            EXPECT_EQ(samples.weights[i], weight);
            ++i;
        }
        const std::int64_t gaps = 20000 / 97 + 1 + 20000 / 89 + 1 - (20000 / (97 * 89) + 1);
        EXPECT_EQ(samples.missing, gaps);
    }
    const std::size_t line = 15000;  // the file's line of row 14999
    std::string broken = text;
    std::size_t at = 0;
    for (std::size_t l = 1; l < line; ++l)
        at = broken.find('\n', at) + 1;
    broken.replace(broken.find(',', at) + 1, broken.find('\n', at) - broken.find(',', at) - 1,
                   "0.5");
    for (const std::size_t piece_bytes : {SIZE_MAX, std::size_t{4096}}) {
        const Outcome read =
            read_in_pieces(broken, {false, samples_reader::Weighing::counts}, piece_bytes);
        ASSERT_TRUE(read.table);
        EXPECT_EQ(read.table->columns[1].not_weight,
                  "data.csv, line 15000: 0.5 is not a whole number, so it is no count")
            << piece_bytes;
    }
}

// A file on disk: read piece by piece (a first line longer than a piece
// included), refused with the system's reason, or before reading when too large.
TEST(FileOnDisk, ReadOrRefused) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sample_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = [&](const char* name) { return (folder / name).string(); };
    {
        std::ofstream out(path("wide.csv"));
        out << std::string(3 << 20, 'h') << ",v\n";
        for (int i = 0; i < 300'000; ++i)
            out << "x," << i << '\n';
    }
    samples_reader::Table table = samples_reader::read(path("wide.csv"));
    EXPECT_EQ(table.file, "wide.csv");
    const std::size_t v = samples_reader::choose(table);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(table.columns[v].values.size(), 300'000u);
    EXPECT_EQ(table.columns[v].values.back(), 299'999);

    // A pipe, as process substitution gives one, is read as a stream.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        int fd = -1;
        while (fd < 0 && !done)  // until the reader opens the pipe
            fd = ::open(path("pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) return;
        const std::string text = "x\n1\n2\n";
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    });
    try {
        const samples_reader::Table piped = samples_reader::read(path("pipe"));
        EXPECT_EQ(piped.columns.at(0).values, (std::vector<double>{1, 2}));
    } catch (const FileError& e) {
        ADD_FAILURE() << e.what();
    }
    done = true;
    writer.join();

    std::filesystem::resize_file(path("wide.csv"), samples_reader::max_file_bytes + 1);  // sparse
    const struct {
        std::string path, message;
    } refused[] = {
        {path("wide.csv"), "wide.csv: larger than 2 GiB"},
        {path("none.csv"), "none.csv: No such file or directory"},
        {folder.string(), folder.filename().string() + ": Is a directory"},
    };
    for (const auto& r : refused) {
        try {
            samples_reader::read(r.path);
            ADD_FAILURE() << r.path;
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
    std::filesystem::remove_all(folder);
}

// A folder of its own for a test's files, removed after it.
class Folder {
  public:
    explicit Folder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Writes bytes to the file of that name (under a subfolder, if it names one).
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

  private:
    std::filesystem::path path_;
};

// A column of millions of values, read from disk: its memory is cleared ahead
// of the values many pieces at a time, and what no value took goes back at
// the end. Every value stays as from_chars reads its line, the last ones
// beside the pages given back included; the lines are shorter than the first
// ones, so the column holds more than the file first seemed to.
TEST(FileOnDisk, MillionsOfValuesKeepEveryNumber) {
    const Folder folder("many_values_test");
    std::string text = "value\n";
    std::vector<std::string> lines;
    for (int i = 0; i < 3'000'000; ++i)
        lines.push_back(i < 1000 ? std::to_string(1e6 + i * 0.125) : std::to_string(i % 9973));
    for (const std::string& line : lines)
        text += line + "\n";
    const samples_reader::Table table = samples_reader::read(folder.write("many.csv", text));
    ASSERT_EQ(table.columns.size(), 1u);
    const std::vector<double>& values = table.columns[0].values;
    ASSERT_EQ(values.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double want = 0;
        std::from_chars(lines[i].data(), lines[i].data() + lines[i].size(), want);
        ASSERT_EQ(values[i], want) << "line " << i + 2;
    }
}

// A large text's UTF-8 check is shared by the cores, cut where bytes are
// ASCII: long runs of two-, three- and four-byte characters stay UTF-8
// wherever the cuts and the pieces fall, and one byte that is no UTF-8
// anywhere, or a character cut off before an ASCII byte or at the end, makes
// the whole text Windows-1252.
TEST(LargeText, IsUTF8WhereverItsCheckIsCut) {
    // Names of 100 to 700 bytes of non-ASCII characters beside numbers.
    const auto text_of = [](const std::string& broken, std::size_t at) {
        const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"};
        std::string text = "name,value\n";
        for (int i = 0; text.size() < (3 << 20); ++i) {
            for (int k = 0; k < 100 + i % 300; ++k)
                text += characters[(i + k) % 3];
            text += "," + std::to_string(i) + "\n";
        }
        // At the start of a line, so that its cells stay two.
        if (!broken.empty())
            text.insert(text.find('\n', std::min(at, text.size() - 1)) + 1, broken);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        bool windows_1252;
    } cases[] = {
        {"all UTF-8", text_of("", 0), false},
        {"a stray 0xFF in the middle", text_of("\xFF", 1'500'001), true},
        {"a stray continuation byte near the start", text_of("\x80", 20), true},
        {"a character cut off before a comma", text_of("\xE2\x82,0\n", 2'000'000), true},
        {"a character cut off at the end", text_of("x,\xE2\x82", SIZE_MAX), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(samples_reader::parse(c.text, "data.csv").windows_1252, c.windows_1252);
        for (const std::size_t piece : {std::size_t{65'537}, std::size_t{1'000'003}}) {
            samples_reader::TableReader reader("data.csv", c.text.size());
            for (std::size_t at = 0; at < c.text.size(); at += piece)
                reader.feed(std::string_view(c.text).substr(at, piece));
            EXPECT_EQ(reader.finish().windows_1252, c.windows_1252) << "pieces of " << piece;
        }
    }
}

// A pipe's read stops once it is cancelled, whether it waits for a writer to
// open the pipe or for a silent writer's next bytes: the program can end
// while nothing is written.
TEST(FileOnDisk, APipeWaitingForBytesIsCancelled) {
    const Folder folder("pipe_cancel_test");
    for (const char* written : {"", "x\n1\n"}) {
        SCOPED_TRACE(std::string("written first: ") + written);
        const std::string path = folder.write("pipe.csv", "");
        std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        samples_reader::ReadProgress progress;
        auto read = std::async(std::launch::async, [&] {
            try {
                samples_reader::read(path, {}, &progress);
                return std::string("read to the end");
            } catch (const samples_reader::Cancelled&) {
                return std::string("cancelled");
            } catch (const FileError& e) {
                return std::string(e.what());
            }
        });
        int writer = -1;
        if (*written) {
            while ((writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
                std::this_thread::yield();  // until the read has opened the pipe
            ASSERT_EQ(::write(writer, written, std::strlen(written)),
                      static_cast<ssize_t>(std::strlen(written)));
        }
        progress.cancelled = true;
        const bool stopped = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!stopped && writer < 0) writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);  // ends a read that did not stop
        EXPECT_TRUE(stopped);
        EXPECT_EQ(read.get(), "cancelled");
        std::filesystem::remove(path);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps up to 256 MiB of freed memory resident, to catch its use.
constexpr std::uint64_t freed_but_kept = std::uint64_t{256} << 20;
#else
constexpr std::uint64_t freed_but_kept = 0;
#endif

// The process's peak resident memory so far.
std::uint64_t peak_resident_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// A file of ten million names in its header alone takes a few bytes a name
// beside them, not a column each before a row of data asks for one: the
// read's peak resident memory, in a process of its own, stays below four
// times the file's size (a column each took seventeen).
TEST(WideFirstRow, AHeaderOfTenMillionNamesTakesLittleMoreThanItsText) {
    const Folder folder("wide_header_test");
    std::string header;
    for (int i = 0; i < 10'000'000; ++i)
        header += 'c' + std::to_string(i) + ',';
    header.back() = '\n';
    const std::string path = folder.write("wide.csv", header);
    const std::uint64_t bytes = header.size();
    header = std::string();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::uint64_t before = peak_resident_bytes();
            const samples_reader::Table table = samples_reader::read(path);
            const std::uint64_t grown = peak_resident_bytes() - before;
            std::string said;
            try {
                samples_reader::choose(table);
            } catch (const FileError& e) {
                said = e.what();
            }
            std::fprintf(stderr, "%zu names, the last %s, %zu columns; %s; grew by %llu bytes",
                         table.names.size(), std::string(table.names[9'999'999]).c_str(),
                         table.columns.size(), said.c_str(),
                         static_cast<unsigned long long>(grown));
            std::filesystem::remove_all(std::filesystem::path(path).parent_path());
            const bool read = table.names.size() == 10'000'000 &&
                              table.names[9'999'999] == "c9999999" && table.columns.empty() &&
                              said == "wide.csv: no numbers";
            std::exit(read && grown < 4 * bytes + freed_but_kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The text as one gzip member; with Z_FULL_FLUSH, a run of blocks that
// refers to nothing before it, so that copies of it can follow each other.
std::string deflated(std::string_view text, int flush = Z_FINISH) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                           Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<const Bytef*>(text.data());
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Outcome read_file(const std::string& path, samples_reader::ReadOptions options = {}) {
    try {
        return {samples_reader::read(path, options), {}};
    } catch (const FileError& e) {
        return {std::nullopt, e.what()};
    }
}

// A compressed file reads as its text does, under the same name: the same
// table, every field, or the same message. The long text spans many blocks
// of the compressed file and many pieces of text.
TEST(GzipFiles, ReadAsTheirText) {
    std::string many = "value\n";
    for (int i = 0; i < 400'000; ++i)
        many += std::to_string(i * 0.37 - 1e4) + (i % 1000 == 7 ? "\nNA\n" : "\n");
    const struct {
        const char* name;
        std::string text;
        bool decimal_comma = false;
    } cases[] = {
        {"OneColumnWithHeaderAndMissing", "value\n1.5\nNA\n\n-2\n3e2\n"},
        {"QuotesAndCrLf", "\"a, b\",c\r\n\"1\",2\r\n3,\"x\"\r\n"},
        {"DecimalCommaWithSemicolons", "a;b\n1,5;2\n-2,25;3\n"},
        {"DecimalCommaAsTold", "1,5\n2,25\n", true},
        {"AColumnWithABadCell", "x,y\n1,2\nabc,3\n"},
        {"UTF16", std::string("\xFF\xFE"
                              "1\0\n\0",
                              6)},
        {"ANulByte", std::string("x\n1\n2\0\n", 7)},
        {"ManyPieces", many},
    };
    const Folder folder("gzip_read_test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const samples_reader::ReadOptions options{c.decimal_comma};
        expect_same(read_file(folder.write("plain/data.csv", c.text), options),
                    read_file(folder.write("gzip/data.csv", deflated(c.text)), options));
    }
}

// Members follow each other as one text, a line broken across them
// included, and zero bytes after the last are passed over: whatever the
// size of the pieces taken, the text comes whole and the whole file is read.
TEST(GzipFiles, MembersMakeOneText) {
    const Folder folder("gzip_members_test");
    const std::string path = folder.write(
        "data.csv.gz", deflated("x\n1\n2") + deflated("5\n3\n") + std::string(7, '\0'));
    samples_reader::Table table = samples_reader::read(path);
    EXPECT_EQ(table.file, "data.csv.gz");
    EXPECT_EQ(table.columns.at(0).values, (std::vector<double>{1, 25, 3}));
    for (const std::size_t piece : {1, 3, 64}) {
        samples_reader::TextSource source(path);
        std::string text, buffer(piece, '\0');
        while (const std::size_t got = source.read(buffer))
            text.append(buffer, 0, got);
        EXPECT_EQ(text, "x\n1\n25\n3\n") << piece;
        EXPECT_EQ(source.consumed_bytes(), source.stored_bytes()) << piece;
    }
}

TEST(GzipFiles, DamagedOrIncompleteAreRefused) {
    const std::string whole = deflated("x\n1\n2\n3\n");
    std::string wrong_check = whole;
    wrong_check[wrong_check.size() - 8] ^= 1;  // the trailer's CRC-32
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"Truncated", whole.substr(0, whole.size() - 3), "data.csv.gz: not a complete gzip file"},
        {"OnlyItsMark", whole.substr(0, 2), "data.csv.gz: not a complete gzip file"},
        {"WrongCheck", wrong_check, "data.csv.gz: damaged gzip data (incorrect data check)"},
        {"BytesAfterAMember", whole + "1\n",
         "data.csv.gz: damaged gzip data (incorrect header check)"},
    };
    const Folder folder("gzip_refused_test");
    for (const auto& c : cases)
        EXPECT_EQ(read_file(folder.write("data.csv.gz", c.bytes)).message, c.message) << c.name;
}

// The limit holds for the text, not the smaller file that stores it, and
// stops the read as soon as the text passes it; 2 GiB, as read() sets it,
// would take seconds to inflate.
TEST(GzipFiles, TextBeyondTheLimitIsRefused) {
    const std::uint64_t limit = 4 << 20;
    std::string text;
    for (int i = 0; text.size() <= limit + (1 << 20); ++i)
        text += std::to_string(i % 1000) + "\n";
    const Folder folder("gzip_limit_test");
    const std::string bytes = deflated(text);
    ASSERT_LT(bytes.size(), limit / 4);
    samples_reader::TextSource source(folder.write("big.csv.gz", bytes), limit);
    std::string buffer(100'000, '\0');
    std::uint64_t given = 0;
    try {
        while (const std::size_t got = source.read(buffer))
            given += got;
        ADD_FAILURE() << "read " << given << " bytes";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "big.csv.gz: larger than 4 MiB");
        EXPECT_LE(given, limit);
        EXPECT_GT(given + buffer.size(), limit);
    }
}

// A file that ends before the size it had when it was opened, as one
// written anew while it is read does, is refused with how much of it came,
// rather than read in part, its last number perhaps cut; a gzip file cut
// after a whole member would read as complete. The file is cut once it is
// open, beyond what its first read may have buffered.
TEST(FileOnDisk, ThatShrinksWhileReadIsRefused) {
    std::string text = "value\n";
    for (int i = 0; i < 100'000; ++i)
        text += std::to_string(i * 0.37 - 1e4) + "\n";
    const std::string member = deflated(text);
    const struct {
        const char* name;
        std::string bytes;
        std::uint64_t kept;
    } cases[] = {
        {"data.csv", text, 300'000},
        {"data.csv.gz", member + member, member.size()},
    };
    const Folder folder("shrinking_test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.kept, 1u << 16);
        const std::string path = folder.write(c.name, c.bytes);
        samples_reader::TextSource source(path);
        std::filesystem::resize_file(path, c.kept);
        std::string buffer(1 << 16, '\0');
        try {
            while (source.read(buffer) > 0) {
            }
            ADD_FAILURE() << "read without a fault";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string(c.name) + ": ended after " + std::to_string(c.kept) + " of its " +
                          std::to_string(c.bytes.size()) + " bytes; it changed while it was read");
        }
    }
}

}  // namespace
