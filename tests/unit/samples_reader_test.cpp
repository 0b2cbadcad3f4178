// Own samples from text files: what is read, and every refusal with its line.
#include "data/samples_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using samples_reader::FileError;

struct Read {
    const char* name;
    std::string text;
    std::string column;  // as --column gives it; empty: the first numeric one
    std::string label;
    std::vector<double> values;  // in file order
    std::int64_t missing;
};

void PrintTo(const Read& r, std::ostream* out) { *out << r.name; }

class Reads : public ::testing::TestWithParam<Read> {};

// Whole, and piece by piece with the pieces ending anywhere, as a file
// comes in: a byte at a time, each gone once it has been read.
TEST_P(Reads, TheChosenColumnHoldsItsNumbers) {
    const Read& r = GetParam();
    samples_reader::TableReader bytes("data.csv", r.text.size());
    for (const char c : r.text)
        bytes.feed(*std::make_unique<std::string>(1, c));
    for (const samples_reader::Table& table :
         {samples_reader::parse(r.text, "data.csv"), bytes.finish()}) {
        const std::size_t index = samples_reader::choose(table, r.column);
        const samples_reader::Column& c = table.columns[index];
        EXPECT_EQ(c.label(index), r.label);
        EXPECT_EQ(c.values, r.values);
        EXPECT_EQ(c.missing, r.missing);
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
        Read{"ExtraCellsAreNotRead", "a,b\n1,2,x\n3,4,y\n", "", "a", {1, 3}, 0}),
    [](const auto& row) { return std::string(row.param.name); });

struct Refusal {
    const char* name;
    std::string text;
    std::string column;
    std::string message;
};

// A failure names the case, not the row's bytes.
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Whole, and a byte at a time: the lines are counted alike on both paths,
// also where a line end lies inside quotes or a comment holds a quote.
TEST_P(Refusals, NameTheFileTheLineAndTheFault) {
    const Refusal& r = GetParam();
    const auto whole = [&] { return samples_reader::parse(r.text, "data.csv"); };
    const auto bytes = [&] {
        samples_reader::TableReader reader("data.csv", r.text.size());
        for (const char c : r.text)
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

INSTANTIATE_TEST_SUITE_P(
    Faults, Refusals,
    ::testing::Values(
        Refusal{"NotANumber", "x\n1\nabc\n2\n", "", "data.csv, line 3: \"abc\" is not a number"},
        Refusal{"ADecimalComma", "x\n1\n2,5\n", "", "data.csv, line 3: \"2,5\" is not a number"},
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
                "data.csv, line 3: 1 cell where line 2 has 2"},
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
        Refusal{"AColumnNotThere", "a,b\n1,2\n", "c", "data.csv: no column \"c\""},
        Refusal{"AColumnNumberNotThere", "a,b\n1,2\n", "3", "data.csv: no column \"3\""},
        Refusal{"AColumnWithoutNumbers", "a,b\n1,NA\n2,\n", "b", "data.csv: no numbers in b"},
        Refusal{"OneValueOnly", "x\n5\n5\n5\n", "", "data.csv: fewer than two different values"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Support, MustHoldEveryValue) {
    samples_reader::Table table = samples_reader::parse("x\n1\n4\n2\n", "data.csv");
    const samples_reader::Samples samples = samples_reader::take_sorted(table, 0);
    EXPECT_EQ(samples.sorted, (std::vector<double>{1, 2, 4}));
    samples_reader::check_support(samples, 1, 4);
    samples_reader::check_support(samples, -0.5, 10);
    const struct {
        double a, b;
        const char* message;
    } refused[] = {
        {2, 10, "data.csv: the support [2, 10] does not hold 1"},
        {0, 3.5, "data.csv: the support [0, 3.5] does not hold 4"},
        {4, 1, "data.csv: the support [4, 1] is no interval"},
    };
    for (const auto& r : refused) {
        try {
            samples_reader::check_support(samples, r.a, r.b);
            ADD_FAILURE() << r.message;
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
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

}  // namespace
