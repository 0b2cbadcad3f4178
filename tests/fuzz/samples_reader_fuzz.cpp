// The samples reader on any text: read whole by the one scan, fed in pieces
// of any size, and with its lines parsed in pieces of any size on the cores,
// it must give the same table or the same refusal, and refuse only with a
// FileError; a column it gives must be sorted, finite and on a support that
// holds it.
//
// Input: one byte, the size of the pieces in its low seven bits (0 reads as
// 1) and in its high bit whether cells use a decimal comma, then the text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "data/reader_testing.h"
#include "data/samples_reader.h"
#include "fuzz_input.h"
#include "numerics/bandwidth.h"

namespace {

using samples_reader::FileError;
using samples_reader::Table;

bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) {
               return std::memcmp(&x, &y, sizeof x) == 0;  // -0 from 0 too
           });
}

bool same_tables(const Table& a, const Table& b) {
    if (a.header != b.header || a.columns.size() != b.columns.size() ||
        a.names.size() != b.names.size() || a.decimal_comma != b.decimal_comma ||
        a.two_digit_columns != b.two_digit_columns || a.windows_1252 != b.windows_1252)
        return false;
    for (std::size_t i = 0; i < a.names.size(); ++i)
        if (a.names[i] != b.names[i]) return false;
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
        const auto &x = a.columns[i], &y = b.columns[i];
        if (x.missing != y.missing || x.fault != y.fault || x.not_positive != y.not_positive ||
            !same_values(x.values, y.values))
            return false;
    }
    return true;
}

// The table, or the refusal's text.
struct Outcome {
    Table table;
    std::string refusal;
};

// A refusal says why, on one line, whatever bytes the file holds.
void check_refusal(const char* what) {
    const std::string_view text(what);
    fuzz::check(!text.empty(), "a refusal says why");
    fuzz::check(std::none_of(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                "a refusal shows control bytes escaped");
}

template <class Read>
Outcome outcome(const Read& read) {
    try {
        return {read(), {}};
    } catch (const FileError& e) {
        check_refusal(e.what());
        return {{}, e.what()};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = std::max<std::size_t>(data[0] & 0x7F, 1);
    const samples_reader::ReadOptions options{(data[0] & 0x80) != 0};
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    samples_reader::testing::set_piece_bytes(SIZE_MAX);
    Outcome whole = outcome([&] { return samples_reader::parse(text, "fuzz.csv", options); });
    samples_reader::testing::set_piece_bytes(piece);
    const Outcome split = outcome([&] { return samples_reader::parse(text, "fuzz.csv", options); });
    samples_reader::testing::set_piece_bytes(0);
    fuzz::check(whole.refusal == split.refusal, "lines split on the cores are refused alike");
    fuzz::check(same_tables(whole.table, split.table), "lines split on the cores read alike");
    const Outcome pieces = outcome([&] {
        samples_reader::TableReader reader("fuzz.csv", text.size(), options);
        for (std::size_t at = 0; at < text.size(); at += piece)
            reader.feed(text.substr(at, piece));
        return reader.finish();
    });
    fuzz::check(whole.refusal == pieces.refusal, "the pieces are refused as the whole is");
    fuzz::check(same_tables(whole.table, pieces.table), "the pieces give the whole's table");
    if (!whole.refusal.empty()) return 0;

    try {
        const std::size_t column = samples_reader::choose(whole.table);
        fuzz::check(whole.table.columns[column].numeric(), "the column chosen holds numbers only");
        const samples_reader::Samples samples = samples_reader::take_sorted(whole.table, column);
        const auto& v = samples.sorted;
        fuzz::check(std::is_sorted(v.begin(), v.end()), "sorted");
        fuzz::check(std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); }),
                    "finite");
        fuzz::check(samples.smallest() < samples.largest(), "two different values at least");
        samples_reader::check_support(samples, {samples.smallest(), samples.largest()});
        const double h = bandwidth::rule_of_thumb(v);
        fuzz::check(h >= 0 && !std::isnan(h), "a bandwidth, or none");
    } catch (const FileError& e) {
        check_refusal(e.what());
    }
    return 0;
}
