// A sketch: the moments of a column's values in equal bins over a declared
// support, which any engine computes where the data live and which merge by
// adding. For a support [A, B] cut into N bins of width w = (B - A) / N, a
// value v lies at t = (v - A) / w widths above A, in bin b = min(N - 1,
// floor t), at the offset e = t - (b + 1/2) from its centre (|e| <= 1/2). A
// non-empty bin holds its weight (the count of its values) and the sums of
// e^1 .. e^8, the powers as products (e2 = e e, e3 = e2 e, e4 = e2 e2,
// e5 = e4 e, e6 = e4 e2, e7 = e4 e3, e8 = e4 e4), as every writer makes them.
//
// As text, CSV: the first line says what it is,
//   kernova sketch,support=0:1,bins=65536,column=height,unit=cm
// then one row per bin, "b,weight,s1,...,s8", and the column's figures as
// rows of a word and a number: "count,n", "missing,m", "outside,k" (values
// beyond the support, which no bin holds), "smallest,v", "largest,v". Rows of
// the same bin add, counts add and the smallest and largest take their
// extremes, and a line identical in meaning to the first may appear again, so
// the text of partial sketches laid end to end (cat part-*.csv) is their
// merged sketch, in any order. Trailing empty cells are ignored, so a table
// of ten columns whose short rows an engine pads reads the same.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sketch {

inline constexpr int powers = 8;
inline constexpr std::int64_t fewest_bins = std::int64_t{1} << 10;
inline constexpr std::int64_t most_bins = std::int64_t{1} << 20;
inline constexpr std::int64_t default_bins = std::int64_t{1} << 16;

// What a sketch is of: the first line.
struct Header {
    double from = 0, to = 1;  // the support [A, B], A < B
    std::int64_t bins = default_bins;
    std::string column, unit;

    double width() const { return (to - from) / static_cast<double>(bins); }
    bool operator==(const Header&) const = default;
};

// A power of two from fewest_bins to most_bins.
bool valid_bins(std::int64_t bins);

struct Bin {
    std::int64_t index = 0;
    long double weight = 0;
    std::array<long double, powers> sums{};  // of e^1 .. e^8
};

struct Sketch {
    Header header;
    std::int64_t count = 0, missing = 0, outside = 0;
    // Of the values the bins hold; +inf and -inf while there are none.
    double smallest = 0, largest = 0;
    std::vector<Bin> bins;  // the non-empty ones, by index
};

// Where a value falls: its bin and its offset from the bin's centre in widths.
struct Place {
    std::int64_t bin;
    double offset;
};
Place place_of(const Header& header, double value);

// The support the values' smallest and largest are given without one: each
// at the centre of an end bin, A = lo - w / 2 and B = hi + w / 2 with
// w = (hi - lo) / (N - 1), in doubles as written (so an engine finds the same).
Header support_around(double smallest, double largest, std::int64_t bins);

// The sketch of sorted finite values, the cores sharing the bins (each bin
// summed by one of them in the values' order, so the sums do not depend on
// the cores), its sums taken in extended precision a block at a time;
// `missing` as the reader counted.
Sketch of_sorted(std::span<const double> sorted, const Header& header, std::int64_t missing);

// Whether a text's first line says it is a sketch (a UTF-8 mark may precede it).
bool is_sketch(std::string_view text);

// The sketch a text holds, its rows of one bin added and its figures merged.
// Throws samples_reader::FileError naming `file` and the line of the first
// fault: a first line that is no sketch's, a repeated one of other bins,
// support or column (naming both), a bin outside 0 .. N - 1, a cell that is
// no finite number, a negative weight, a sum larger than the weight allows
// (|s_k| <= weight / 2^k), an unknown row; and a sketch with values outside
// its support, or without two different values.
Sketch read(std::string_view text, const std::string& file);

// The text of a sketch: its first line, its figures, then its bins in order.
std::string write(const Sketch& sketch);

// "support=0:1,bins=65536": how a message names a sketch's bins.
std::string describe(const Header& header);

}  // namespace sketch
