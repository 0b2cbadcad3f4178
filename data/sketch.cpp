/*
 * Condenses sorted numbers into equal bins across a support, and writes, recognises and reads back
 * that summary as CSV text. A bin keeps its weight and the sums of the powers of its values'
 * offsets from the bin's centre, measured in bin widths. of_sorted places the values through
 * place_of and sums them in parallel; write then turns the result into a header line, figure rows
 * and bin rows. read takes the same lines one by one, checks them and adds up rows that repeat, so
 * sketches with equal headers can be joined by putting their texts end to end. The header has to
 * come before the other rows, because bin rows are checked against it.
 */
#include "data/sketch.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "data/number_text.h"
#include "data/samples_reader.h"
#include "numerics/parallel.h"

namespace sketch {

namespace {

using samples_reader::FileError;

// write puts this in the first cell of a header line, and is_sketch and read look for the same
// text, so changing it makes existing sketches unreadable.
constexpr std::string_view mark = "kernova sketch";
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

// The powers of an offset as every writer makes them.
std::array<double, powers> powers_of(double e) {
    // Slot k holds e^(k+1). How the products are grouped decides their last bits, so another
    // grouping would give slightly different sums for the same values.
    const double e2 = e * e, e3 = e2 * e, e4 = e2 * e2;
    return {e, e2, e3, e4, e4 * e, e4 * e2, e4 * e3, e4 * e4};
}

// The cells of a CSV line: commas between, a quoted cell's "" a quote.
std::vector<std::string> cells_of(std::string_view line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes the next character decides: a second quote makes the pair one literal
        // quote, and the extra step skips it. A lone quote falls through to the next branch and
        // ends the quoting. So "a,""b""" is the single cell a,"b".
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    // Rows padded with empty cells, such as count,5,,, shrink to their two real cells, since the
    // readers check exact cell counts. One cell stays even for an empty row, so cells[0] can be
    // read without a check. An empty unit survives, its cell being the text unit=.
    while (cells.size() > 1 && cells.back().empty())
        cells.pop_back();
    return cells;
}

std::string quoted_cell(const std::string& cell) {
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string text = "\"";
    for (const char c : cell)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

std::string header_line(const Header& h) {
    // The order is the one header_of expects. describe contributes two cells, support and bins,
    // joined by its own comma.
    return std::string(mark) + "," + describe(h) + "," + quoted_cell("column=" + h.column) + "," +
           quoted_cell("unit=" + h.unit);
}

class LineError {
  public:
    LineError(const std::string& file, std::int64_t line) : file_(file), line_(line) {}
    [[noreturn]] void operator()(const std::string& why) const {
        throw FileError(file_ + ", line " + std::to_string(line_) + ": " + why);
    }

  private:
    // Held by reference, so the file name must outlive this object; read makes a new one for each
    // line that is not empty.
    const std::string& file_;
    std::int64_t line_;
};

std::optional<std::int64_t> whole(std::string_view text) {
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The number must fill the text: 12a, an empty cell, a leading plus sign and a value beyond 64
    // bits all give nullopt. A minus sign passes, and callers that need a count or a bin index
    // refuse negatives themselves.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// The value after "key=" in a header's cell.
std::optional<std::string> field(const std::string& cell, std::string_view key) {
    // The length test comes first so that cell[key.size()] exists. An empty value is still a
    // value: unit= yields an empty string, not nullopt.
    if (cell.size() <= key.size() || cell.compare(0, key.size(), key) != 0 ||
        cell[key.size()] != '=')
        return std::nullopt;
    return cell.substr(key.size() + 1);
}

std::optional<Header> header_of(const std::vector<std::string>& cells) {
    // Judges the form alone: five cells in fixed order, with numbers that parse. Whether those
    // numbers make a usable grid is left to check_header.
    if (cells.size() != 5 || cells[0] != mark) return std::nullopt;
    const auto support = field(cells[1], "support");
    const auto bins = field(cells[2], "bins");
    const auto column = field(cells[3], "column");
    const auto unit = field(cells[4], "unit");
    if (!support || !bins || !column || !unit) return std::nullopt;
    const std::size_t colon = support->find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto from = number_text::parse(std::string_view(*support).substr(0, colon));
    const auto to = number_text::parse(std::string_view(*support).substr(colon + 1));
    const auto n = whole(*bins);
    if (!from || !to || !n) return std::nullopt;
    return Header{*from, *to, *n, *column, *unit};
}

void check_header(const Header& h, const LineError& fail) {
    if (!valid_bins(h.bins))
        fail("bins=" + std::to_string(h.bins) + " is not a power of two from " +
             std::to_string(fewest_bins) + " to " + std::to_string(most_bins));
    // Written as negations so that a NaN fails too. The difference can overflow though both ends
    // are finite, as with -1e308:1e308, and a very narrow support can leave a bin width of 0, by
    // which place_of would divide.
    if (!(h.from < h.to) || !std::isfinite(h.to - h.from) || !(h.width() > 0))
        fail("support=" + number_text::shortest(h.from) + ":" + number_text::shortest(h.to) +
             " is not an interval of positive finite width");
}

// A cell that must be a finite number.
long double number_in(const std::string& cell, const LineError& fail) {
    const auto x = number_text::parse(cell);
    if (!x) fail("\"" + cell + "\" is not a finite number");
    return *x;
}

std::int64_t count_in(const std::string& cell, const LineError& fail) {
    const auto n = whole(cell);
    if (!n || *n < 0) fail("\"" + cell + "\" is not a count");
    return *n;
}

// The figures' rows: "count,n" and the like.
void read_figure(Sketch& s, const std::vector<std::string>& cells, const LineError& fail) {
    if (cells.size() != 2) fail("row \"" + cells[0] + "\" takes one number");
    const std::string& word = cells[0];
    if (word == "count") {
        // Counts add up and the extremes below take the minimum or maximum, so figures repeated by
        // a joined sketch combine instead of replacing the earlier ones.
        s.count += count_in(cells[1], fail);
    } else if (word == "missing") {
        s.missing += count_in(cells[1], fail);
    } else if (word == "outside") {
        s.outside += count_in(cells[1], fail);
    } else if (word == "smallest") {
        s.smallest = std::min(s.smallest, static_cast<double>(number_in(cells[1], fail)));
    } else if (word == "largest") {
        s.largest = std::max(s.largest, static_cast<double>(number_in(cells[1], fail)));
    } else {
        fail("\"" + word + "\" is neither a bin nor a figure of a sketch");
    }
}

Bin read_bin(std::int64_t index, const std::vector<std::string>& cells, const Header& h,
             const LineError& fail) {
    if (index < 0 || index >= h.bins)
        fail("bin " + cells[0] + " is outside 0 .. " + std::to_string(h.bins - 1));
    if (cells.size() != 2 + powers)
        fail("a bin's row holds its number, its weight and " + std::to_string(powers) +
             " sums, not " + std::to_string(cells.size()) + " cells");
    Bin bin{index, number_in(cells[1], fail), {}};
    if (bin.weight < 0) fail("the weight " + cells[1] + " is negative");
    // |e| <= 1/2, so |sum e^k| <= weight / 2^k, with room for the sums' rounding.
    for (int k = 0; k < powers; ++k) {
        bin.sums[k] = number_in(cells[2 + k], fail);
        // With a weight of 8, the sum of e^1 may reach 4 and that of e^2 may reach 2. A weight of
        // 0 leaves no room, so its sums must all be 0.
        const long double most = std::ldexp(bin.weight, -(k + 1)) * (1 + 1e-9L);
        if (std::fabs(bin.sums[k]) > most)
            fail("the sum of e^" + std::to_string(k + 1) + ", " + cells[2 + k] +
                 ", is beyond what a weight of " + cells[1] + " holds");
    }
    return bin;
}

// Rows of one bin become one, in index order.
std::vector<Bin> merged(std::vector<Bin> rows) {
    // Sorting brings rows of the same bin together, which the comparison with the last bin below
    // relies on: indices 5, 2, 5 become 2, 5. Stability keeps equal indices in file order, so
    // their sums are added in the same order each time.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Bin& a, const Bin& b) { return a.index < b.index; });
    std::vector<Bin> bins;
    for (const Bin& row : rows) {
        if (bins.empty() || bins.back().index != row.index) {
            bins.push_back(row);
            continue;
        }
        bins.back().weight += row.weight;
        for (int k = 0; k < powers; ++k)
            bins.back().sums[k] += row.sums[k];
    }
    return bins;
}

void check_whole(const Sketch& s, const std::string& file) {
    if (s.outside > 0)
        throw FileError(
            file + ": " + std::to_string(s.outside) + " values lie outside the sketch's support " +
            number_text::shortest(s.header.from) + ":" + number_text::shortest(s.header.to));
    // Also refuses a sketch without extremes: read starts them at plus and minus infinity, and
    // those fail this test.
    if (!(s.smallest < s.largest)) throw FileError(file + ": a sketch needs two different values");
}

// The bins of sorted values within the support, each bin's values together,
// its sums taken in extended precision a block of doubles at a time, so
// that a bin's rounding stays that of a block however many values it holds.
void add_values(std::span<const double> values, const Header& header, std::vector<Bin>& bins) {
    // 600 values in one bin are added as blocks of 256, 256 and 88. The values must come in
    // ascending order, because a value is compared with the last bin alone and an earlier bin
    // would be opened twice.
    constexpr int block = 256;
    std::array<double, powers> part{};
    int in_part = 0;
    const auto flush = [&] {
        for (int k = 0; k < powers; ++k)
            bins.back().sums[k] += part[k];
        part = {};
        in_part = 0;
    };
    for (const double v : values) {
        const Place p = place_of(header, v);
        if (bins.empty() || bins.back().index != p.bin) {
            // The partial sums belong to the last bin, so they must be flushed before a new one is
            // pushed; afterwards they would land in the wrong bin.
            if (!bins.empty()) flush();
            bins.push_back(Bin{p.bin, 0, {}});
        }
        const std::array<double, powers> e = powers_of(p.offset);
        for (int k = 0; k < powers; ++k)
            part[k] += e[k];
        bins.back().weight += 1;
        if (++in_part == block) flush();
    }
    if (!bins.empty()) flush();
}

}  // namespace

bool valid_bins(std::int64_t bins) {
    return bins >= fewest_bins && bins <= most_bins &&
           std::has_single_bit(static_cast<std::uint64_t>(bins));
}

Place place_of(const Header& h, double value) {
    const double t = (value - h.from) / h.width();
    // A value equal to the upper end gives t = bins, one past the last index, and is put in the
    // last bin with offset 1/2. Elsewhere, from 0 with a bin width of 1, the value 2.75 goes to
    // bin 2 with offset 0.25. Nothing catches a value below the support, so callers leave those
    // out first.
    const double b = std::min(static_cast<double>(h.bins - 1), std::floor(t));
    return {static_cast<std::int64_t>(b), t - (b + 0.5)};
}

Header support_around(double smallest, double largest, std::int64_t bins) {
    // Puts the smallest value at the centre of the first bin and the largest at the centre of the
    // last. For 0 and 7 with 8 bins, w is 1 and the support is -0.5 to 7.5. bins must be above 1,
    // or this divides by zero.
    const double w = (largest - smallest) / static_cast<double>(bins - 1);
    return Header{smallest - w / 2, largest + w / 2, bins, {}, {}};
}

Sketch of_sorted(std::span<const double> sorted, const Header& header, std::int64_t missing) {
    // Sorted, the values beyond the support are a head and a tail.
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), header.from) - sorted.begin();
    // Both ends belong to the support: first is the first value not below from, last is one past
    // the final value not above to. Were from above to, last could fall before first, hence the
    // maximum with 0 in the counts.
    const auto last = std::upper_bound(sorted.begin(), sorted.end(), header.to) - sorted.begin();
    Sketch s{header,
             std::max<std::int64_t>(0, last - first),
             missing,
             static_cast<std::int64_t>(sorted.size()) - std::max<std::int64_t>(0, last - first),
             std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(),
             {}};
    // With nothing inside the support the extremes stay infinite and there are no bins, which is
    // how write knows to omit the extremes.
    if (first >= last) return s;
    s.smallest = sorted[static_cast<std::size_t>(first)];
    s.largest = sorted[static_cast<std::size_t>(last - 1)];
    // Pieces of whole bins, summed by the cores, each bin by one of them.
    const auto bin_of = [&](double v) { return place_of(header, v).bin; };
    constexpr std::int64_t pieces = 64;
    // A piece begins where a bin does: the first value past its nominal
    // start whose bin is not that of the value before it.
    const auto piece_start = [&](std::int64_t p) {
        // With 6400 values inside, piece 1 nominally starts at 100 places after first; if the bin
        // of the value before it runs on for 30 more, the start moves 30 places on. A piece's end
        // is computed as the next one's start, so pieces neither overlap nor leave gaps. If one
        // bin holds everything, piece 0 takes it all.
        const std::int64_t i = first + (last - first) * p / pieces;
        if (i <= first || i >= last) return std::clamp(i, first, last);
        const std::int64_t before = bin_of(sorted[static_cast<std::size_t>(i - 1)]);
        // A binary search, valid because bin numbers never fall along sorted values: those still
        // in the earlier bin form the front of the range.
        return std::partition_point(sorted.begin() + i, sorted.begin() + last,
                                    [&](double v) { return bin_of(v) == before; }) -
               sorted.begin();
    };
    std::vector<std::vector<Bin>> binned(pieces);
    numerics::for_each_share(pieces, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t p = begin; p < end; ++p) {
            const std::int64_t from = piece_start(p), to = piece_start(p + 1);
            // Pieces can be empty, when there are few values or a bin spans several nominal
            // starts. A piece writes to its own slot of binned, so the threads need no lock.
            if (from < to)
                add_values(sorted.subspan(static_cast<std::size_t>(from),
                                          static_cast<std::size_t>(to - from)),
                           header, binned[static_cast<std::size_t>(p)]);
        }
    });
    // Joined in piece order, the bins come out with ascending indices and no repeats, so merged is
    // not needed here.
    for (const std::vector<Bin>& piece : binned)
        s.bins.insert(s.bins.end(), piece.begin(), piece.end());
    return s;
}

bool is_sketch(std::string_view text) {
    if (text.starts_with(utf8_mark)) text.remove_prefix(utf8_mark.size());
    // The comma makes the mark a whole cell, so text that merely begins with the same letters is
    // not taken for a sketch.
    return text.starts_with(std::string(mark) + ",");
}

Sketch read(std::string_view text, const std::string& file) {
    if (text.starts_with(utf8_mark)) text.remove_prefix(utf8_mark.size());
    Sketch s;
    s.smallest = std::numeric_limits<double>::infinity();
    s.largest = -std::numeric_limits<double>::infinity();
    std::optional<Header> first;
    std::vector<Bin> rows;
    std::int64_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before empty lines are skipped, so that messages give the line's number in the
        // file.
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        const LineError fail(file, number);
        const std::vector<std::string> cells = cells_of(line);
        if (cells[0] == mark) {
            const std::optional<Header> h = header_of(cells);
            if (!h) fail("\"" + std::string(line) + "\" is not a sketch's first line");
            check_header(*h, fail);
            // A further header is accepted if it equals the first. Bins of another support or bin
            // count would cover different intervals, and their sums could not be added.
            if (first && !(*h == *first))
                fail("a sketch of " + describe(*h) + ", column " + h->column + " added to one of " +
                     describe(*first) + ", column " + first->column);
            first = h;
            continue;
        }
        if (!first) fail("a sketch begins with its line \"kernova sketch,support=A:B,bins=N,...\"");
        // A whole number in the first cell marks a bin's row, anything else a figure's. A negative
        // number also goes to read_bin, which refuses it as out of range.
        if (const auto index = whole(cells[0]))
            rows.push_back(read_bin(*index, cells, *first, fail));
        else
            read_figure(s, cells, fail);
    }
    if (!first) throw FileError(file + ": an empty file is no sketch");
    s.header = *first;
    s.bins = merged(std::move(rows));
    check_whole(s, file);
    return s;
}

std::string write(const Sketch& s) {
    std::string text = header_line(s.header) + "\n";
    text += "count," + std::to_string(s.count) + "\n";
    text += "missing," + std::to_string(s.missing) + "\n";
    text += "outside," + std::to_string(s.outside) + "\n";
    // Without bins the extremes are infinite, and read accepts finite numbers alone in these rows.
    if (!s.bins.empty()) {
        text += "smallest," + number_text::shortest(s.smallest) + "\n";
        text += "largest," + number_text::shortest(s.largest) + "\n";
    }
    for (const Bin& b : s.bins) {
        text +=
            std::to_string(b.index) + "," + number_text::shortest(static_cast<double>(b.weight));
        for (const long double sum : b.sums)
            text += "," + number_text::shortest(static_cast<double>(sum));
        text += "\n";
    }
    return text;
}

std::string describe(const Header& h) {
    return "support=" + number_text::shortest(h.from) + ":" + number_text::shortest(h.to) +
           ",bins=" + std::to_string(h.bins);
}

}  // namespace sketch
