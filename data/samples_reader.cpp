#include "data/samples_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "data/number_text.h"
#include "numerics/memory.h"

namespace samples_reader {

namespace {

using number_text::classify;
using number_text::Kind;

bool blank(char c) { return c == ' ' || c == '\t'; }

// A cell as a message quotes it: on one line, and not too long.
std::string quoted(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::string s(text.substr(0, longest));
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    if (text.size() > longest) s += "…";
    return '"' + s + '"';
}

// The separator, found in the first line that holds data: a tab, else a
// semicolon, else a comma; else blanks, if the first two lines split into
// as many cells by them; else none, one cell to a line.
enum class Separator { unknown, tab, semicolon, comma, blanks, none };

// Splits the scan's text into lines without looking into quotes further
// than it must: enough to find the separator.
struct FirstLines {
    std::vector<std::string_view> lines;
    int ended = 0;  // lines whose end has been seen
};

FirstLines first_lines(std::string_view text) {
    FirstLines found;
    std::size_t start = 0;
    while (start < text.size() && found.lines.size() < 2) {
        std::size_t end = start;
        if (text[start] == '#') {
            end = text.find('\n', start);
        } else {
            bool quotes = false;
            while (end < text.size() && (quotes || text[end] != '\n'))
                quotes ^= text[end++] == '"';
        }
        if (end == std::string_view::npos || end == text.size()) {  // no end yet
            const std::string_view rest = text.substr(start);
            if (rest[0] != '#' && rest.find_first_not_of(" \t\r") != std::string_view::npos)
                found.lines.push_back(rest);
            return found;
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] != '#' &&
            line.find_first_not_of(" \t") != std::string_view::npos) {
            found.lines.push_back(line);
            ++found.ended;
        }
    }
    return found;
}

int count_outside_quotes(std::string_view line, char c) {
    int n = 0;
    bool quotes = false;
    for (const char x : line) {
        if (x == '"') quotes = !quotes;
        n += !quotes && x == c;
    }
    return n;
}

int blank_cells(std::string_view line) {
    int n = 0;
    bool in_cell = false, quotes = false;
    for (const char x : line) {
        if (x == '"') quotes = !quotes;
        const bool separates = !quotes && blank(x);
        if (!separates && !in_cell) ++n;
        in_cell = !separates;
    }
    return n;
}

Separator separator_of(const std::vector<std::string_view>& lines) {
    if (lines.empty()) return Separator::none;
    for (const auto& [c, s] :
         {std::pair{'\t', Separator::tab}, {';', Separator::semicolon}, {',', Separator::comma}})
        if (count_outside_quotes(lines[0], c) > 0) return s;
    const int cells = blank_cells(lines[0]);
    if (cells > 1 && (lines.size() < 2 || blank_cells(lines[1]) == cells)) return Separator::blanks;
    return Separator::none;
}

}  // namespace

// The scan behind TableReader: a state machine over the characters, which
// lines without quotes pass by whole.
class Parser {
  public:
    // The file's size, where known, sizes the column of a one-column file
    // at once.
    Parser(std::string file, std::uint64_t bytes) : bytes_(bytes) { table_.file = std::move(file); }

    void feed(std::string_view chunk);
    Table finish();

  private:
    void scan(std::string_view text);
    const char* plain_line(const char* p, const char* end);
    void append(const char* first, const char* last);
    void keep_cell();
    std::string_view cell() const { return cell_view_.data() ? cell_view_ : cell_; }
    void clear_cell();
    void begin_scanning();
    void end_line();
    void end_cell();
    void end_record();
    void data_cell(std::size_t column, std::string_view text);
    std::string message(std::int64_t line, const std::string& what) const;
    [[noreturn]] void fail(std::int64_t line, const std::string& what) const;

    Table table_;
    std::uint64_t bytes_;
    std::uint64_t line_bytes_ = 1;  // of a line of data near the beginning
    Separator separator_ = Separator::unknown;
    char separator_char_ = 0;
    std::string pending_;  // what came before the separator was known
    bool bom_checked_ = false;

    std::int64_t line_ = 1;         // of the character being read
    std::int64_t record_line_ = 1;  // where the record began
    bool record_start_ = true;
    bool comment_ = false;
    bool quotes_ = false;       // inside a quoted cell
    bool quote_ended_ = false;  // the last character closed quotes
    bool quoted_ = false;       // the cell was quoted
    // The cell so far: a view into the text being scanned while it lies
    // there whole, else a copy.
    std::string cell_;
    std::string_view cell_view_;
    std::size_t cells_ = 0;  // of the record so far
    bool header_decided_ = false;
    std::vector<std::string> first_record_;
    std::int64_t first_record_line_ = 0;
    std::int64_t values_ = 0;
};

std::string Parser::message(std::int64_t line, const std::string& what) const {
    return table_.file + ", line " + std::to_string(line) + ": " + what;
}

void Parser::fail(std::int64_t line, const std::string& what) const {
    throw FileError(message(line, what));
}

void Parser::feed(std::string_view chunk) {
    if (separator_ != Separator::unknown) {
        scan(chunk);
        return;
    }
    pending_.append(chunk);
    if (!bom_checked_ && pending_.size() >= 3) {
        if (pending_.starts_with("\xEF\xBB\xBF")) pending_.erase(0, 3);
        bom_checked_ = true;
    }
    // The separator is found in the first two lines of data; in the first
    // alone, when that one is long.
    constexpr std::size_t long_line = 1 << 20;
    const int ended = first_lines(pending_).ended;
    if (ended == 2 || (ended == 1 && pending_.size() >= long_line)) begin_scanning();
}

void Parser::begin_scanning() {
    if (!bom_checked_ && pending_.starts_with("\xEF\xBB\xBF")) pending_.erase(0, 3);
    bom_checked_ = true;
    const FirstLines first = first_lines(pending_);
    separator_ = separator_of(first.lines);
    if (!first.lines.empty()) line_bytes_ = first.lines.back().size() + 1;
    separator_char_ = separator_ == Separator::tab         ? '\t'
                      : separator_ == Separator::semicolon ? ';'
                      : separator_ == Separator::comma     ? ','
                                                           : 0;
    std::string text = std::move(pending_);
    pending_.clear();
    scan(text);
}

void Parser::scan(std::string_view text) {
    const bool blanks = separator_ == Separator::blanks;
    // The characters that end a run of plain ones.
    std::array<bool, 256> special{};
    for (const char c : {'\n', '\r', '"'})
        special[static_cast<unsigned char>(c)] = true;
    if (separator_char_ != 0) special[static_cast<unsigned char>(separator_char_)] = true;
    if (blanks) special[' '] = special['\t'] = true;

    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        if (record_start_ && !comment_ && !quote_ended_) {
            if (const char* next = plain_line(p, end)) {
                p = next;
                continue;
            }
        }
        if (comment_) {
            const auto* line_end = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (!line_end) break;
            comment_ = false;
            ++line_;
            p = line_end + 1;
            continue;
        }
        if (quotes_) {
            const auto* quote = static_cast<const char*>(std::memchr(p, '"', end - p));
            const char* stop = quote ? quote : end;
            line_ += std::count(p, stop, '\n');
            append(p, stop);
            if (!quote) break;
            quotes_ = false;
            quote_ended_ = true;
            p = quote + 1;
            continue;
        }
        const char c = *p;
        if (quote_ended_) {
            quote_ended_ = false;
            if (c == '"') {  // a doubled quote stands for one
                append(p, p + 1);
                quotes_ = true;
                ++p;
                continue;
            }
        }
        if (record_start_) {
            if (c == '#') {
                comment_ = true;
                ++p;
                continue;
            }
            record_start_ = false;
            record_line_ = line_;
        }
        if (!special[static_cast<unsigned char>(c)]) {
            const char* run_end = p + 1;
            while (run_end < end && !special[static_cast<unsigned char>(*run_end)])
                ++run_end;
            // After a closing quote only blanks may come before the separator.
            if (quoted_ && std::find_if_not(p, run_end, blank) != run_end)
                fail(record_line_, "text after a closing quote");
            if (!quoted_) append(p, run_end);
            p = run_end;
            continue;
        }
        ++p;
        if (c == '\n') {
            end_line();
            ++line_;
            record_start_ = true;
        } else if (c == '"') {
            const std::string_view so_far = cell();
            if (quoted_) fail(record_line_, "text after a closing quote");
            if (std::all_of(so_far.begin(), so_far.end(), blank)) {
                clear_cell();
                quotes_ = quoted_ = true;
            } else {
                append(p - 1, p);
            }
        } else if (c != '\r' && (!blanks || !cell().empty() || quoted_)) {
            end_cell();  // a separator
        }
    }
    keep_cell();  // the text goes, the cell stays
}

// Most lines hold no quote: such a line, whole in the text, is split into
// cells as the scan would split it, without going through it character by
// character. Returns where the next line begins, or nullptr for a line that
// must be scanned.
const char* Parser::plain_line(const char* p, const char* end) {
    const auto* line_end = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (!line_end) return nullptr;
    std::string_view line(p, line_end - p);
    if (line.find('"') != std::string_view::npos) return nullptr;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos) return nullptr;
    record_line_ = line_++;
    // Blanks alone make an empty line, but a separating tab makes cells.
    const bool empty = std::all_of(line.begin(), line.end(),
                                   [this](char c) { return blank(c) && c != separator_char_; });
    if (empty || line[0] == '#') return line_end + 1;
    if (separator_ == Separator::blanks) {
        while (!line.empty()) {
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos) break;
            line.remove_prefix(first);
            const std::size_t last = std::min(line.find_first_of(" \t"), line.size());
            cell_view_ = line.substr(0, last);
            end_cell();
            line.remove_prefix(last);
        }
    } else if (separator_char_ == 0) {
        cell_view_ = line;
        end_cell();
    } else {
        for (;;) {
            const std::size_t cut = std::min(line.find(separator_char_), line.size());
            cell_view_ = line.substr(0, cut);
            end_cell();
            if (cut == line.size()) break;
            line.remove_prefix(cut + 1);
        }
    }
    end_record();
    return line_end + 1;
}

void Parser::append(const char* first, const char* last) {
    if (cell_view_.data() && cell_view_.data() + cell_view_.size() == first) {
        cell_view_ = std::string_view(cell_view_.data(), cell_view_.size() + (last - first));
    } else if (!cell_view_.data() && cell_.empty()) {
        cell_view_ = std::string_view(first, last - first);
    } else {
        keep_cell();
        cell_.append(first, last);
    }
}

void Parser::keep_cell() {
    if (!cell_view_.data()) return;
    cell_.append(cell_view_);
    cell_view_ = {};
}

void Parser::clear_cell() {
    cell_.clear();
    cell_view_ = {};
}

void Parser::end_line() {
    // A line of blanks, or none, is an empty line; blanks that separate
    // leave no cell behind them at its end.
    const std::string_view text = cell();
    const bool empty = cells_ == 0 && !quoted_ && std::all_of(text.begin(), text.end(), blank);
    if (!empty && (separator_ != Separator::blanks || !text.empty() || quoted_)) end_cell();
    clear_cell();
    end_record();
}

void Parser::end_cell() {
    std::string_view text = cell();
    if (!quoted_) {  // unquoted cells lose their blanks, but for a separating tab
        const auto trims = [tab = separator_char_ == '\t'](char c) {
            return c == ' ' || (c == '\t' && !tab);
        };
        while (!text.empty() && trims(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && trims(text.back()))
            text.remove_suffix(1);
    }
    if (header_decided_)
        data_cell(cells_, text);
    else
        first_record_.emplace_back(text);
    ++cells_;
    clear_cell();
    quoted_ = false;
}

void Parser::end_record() {
    const std::size_t cells = cells_;
    cells_ = 0;
    if (cells == 0) return;
    if (!header_decided_) {
        header_decided_ = true;
        first_record_line_ = record_line_;
        for (const std::string& text : first_record_) {
            double value = 0;
            table_.header |= classify(text, value) == Kind::not_number;
        }
        table_.columns.resize(first_record_.size());
        if (table_.columns.size() == 1) {
            // A quarter more than the lines the file seems to hold, in
            // address space; only what is filled takes memory.
            const std::uint64_t lines = bytes_ / line_bytes_;
            std::vector<double>& values = table_.columns[0].values;
            values.reserve(std::min<std::uint64_t>(lines + lines / 4 + 16, max_values + 1));
            numerics::advise_huge_pages(values.data(), values.capacity() * sizeof(double));
        }
        if (table_.header) {
            for (std::size_t i = 0; i < first_record_.size(); ++i)
                table_.columns[i].name = first_record_[i];
        } else {
            for (std::size_t i = 0; i < first_record_.size(); ++i)
                data_cell(i, first_record_[i]);
        }
        first_record_.clear();
        return;
    }
    if (cells < table_.columns.size())
        fail(record_line_,
             std::to_string(cells) + (cells == 1 ? " cell" : " cells") +
                 (table_.header ? " where the header has "
                                : " where line " + std::to_string(first_record_line_) + " has ") +
                 std::to_string(table_.columns.size()));
}

void Parser::data_cell(std::size_t column, std::string_view text) {
    if (column >= table_.columns.size()) return;  // beyond the header: not read
    Column& c = table_.columns[column];
    double value = 0;
    const Kind kind = classify(text, value);
    if (kind == Kind::missing) {
        ++c.missing;
        return;
    }
    if (!c.fault.empty()) return;
    if (kind == Kind::number) {
        c.values.push_back(value);
        if (++values_ > max_values)
            throw FileError(table_.file + ": more than " + std::to_string(max_values) + " values");
        return;
    }
    c.fault = message(
        record_line_,
        quoted(text) + (kind == Kind::not_finite ? " is not a finite number" : " is not a number"));
    values_ -= static_cast<std::int64_t>(c.values.size());
    c.values = {};
}

Table Parser::finish() {
    if (separator_ == Separator::unknown) begin_scanning();
    if (quotes_) fail(record_line_, "a quoted cell has no end");
    if (!record_start_ && !comment_) end_line();  // the last line has no end
    return std::move(table_);
}

namespace {

// The order of finite doubles as unsigned integers: the sign bit flipped
// for positive numbers, every bit for negative ones.
std::uint64_t order_key(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return bits >> 63 ? ~bits : bits ^ (std::uint64_t{1} << 63);
}

double from_order_key(std::uint64_t key) {
    return std::bit_cast<double>(key >> 63 ? key ^ (std::uint64_t{1} << 63) : ~key);
}

// Sorts finite doubles: a radix sort of their order keys, eleven bits at a
// time, lowest first; a digit that all keys share is passed over. The keys
// live in the doubles' own storage while they are sorted.
void sort_values(std::vector<double>& values) {
    constexpr int digit_bits = 11, digits = (64 + digit_bits - 1) / digit_bits;
    constexpr std::size_t radix = std::size_t{1} << digit_bits;
    const std::size_t n = values.size();
    if (n < radix) {
        std::sort(values.begin(), values.end());
        return;
    }
    const auto key = [](double stored) { return std::bit_cast<std::uint64_t>(stored); };
    const auto stored = [](std::uint64_t k) { return std::bit_cast<double>(k); };
    std::vector<std::size_t> counts(digits * radix);
    for (double& x : values) {
        const std::uint64_t k = order_key(x);
        for (int d = 0; d < digits; ++d)
            ++counts[d * radix + ((k >> (d * digit_bits)) & (radix - 1))];
        x = stored(k);
    }
    std::vector<double> spare;
    spare.reserve(n);
    numerics::advise_huge_pages(spare.data(), n * sizeof(double));
    spare.resize(n);
    for (int d = 0; d < digits; ++d) {
        std::size_t* count = counts.data() + d * radix;
        const auto digit_of = [d](std::uint64_t k) {
            return (k >> (d * digit_bits)) & (radix - 1);
        };
        if (count[digit_of(key(values[0]))] == n) continue;
        std::size_t start = 0;
        for (std::size_t b = 0; b < radix; ++b)
            start += std::exchange(count[b], start);
        for (const double x : values)
            spare[count[digit_of(key(x))]++] = x;
        values.swap(spare);
    }
    for (double& x : values)
        x = from_order_key(key(x));
}

std::string file_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

std::string Column::label(std::size_t index) const {
    return name.empty() ? "column " + std::to_string(index + 1) : name;
}

TableReader::TableReader(std::string file, std::uint64_t expected_bytes)
    : parser_(std::make_unique<Parser>(std::move(file), expected_bytes)) {}

TableReader::~TableReader() = default;

void TableReader::feed(std::string_view piece) { parser_->feed(piece); }

Table TableReader::finish() { return parser_->finish(); }

Table parse(std::string_view text, const std::string& file) {
    TableReader reader(file, text.size());
    reader.feed(text);
    return reader.finish();
}

Table read(const std::string& path) {
    const std::string name = file_name(path);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw FileError(name + ": " + error.message());
    if (size > max_file_bytes) throw FileError(name + ": larger than 2 GiB");
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    if (!file) throw FileError(name + ": " + std::strerror(errno));
    TableReader reader(name, size);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got > 0) reader.feed(std::string_view(buffer.data(), got));
        if (got < buffer.size()) {
            if (std::ferror(file.get())) throw FileError(name + ": " + std::strerror(errno));
            break;
        }
    }
    return reader.finish();
}

std::size_t choose(const Table& table, const std::string& column) {
    const auto& columns = table.columns;
    if (!column.empty()) {
        auto named = std::find_if(columns.begin(), columns.end(),
                                  [&](const Column& c) { return c.name == column; });
        std::size_t index = static_cast<std::size_t>(named - columns.begin());
        if (named == columns.end()) {
            std::size_t number = 0;
            const auto [stop, error] =
                std::from_chars(column.data(), column.data() + column.size(), number);
            if (error != std::errc() || stop != column.data() + column.size() || number < 1 ||
                number > columns.size())
                throw FileError(table.file + ": no column \"" + column + "\"");
            index = number - 1;
        }
        const Column& c = columns[index];
        if (!c.fault.empty()) throw FileError(c.fault);
        if (c.values.empty()) throw FileError(table.file + ": no numbers in " + c.label(index));
        return index;
    }
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].numeric()) return i;
    for (const Column& c : columns)  // the first column that breaks, the first one where it can
        if (!c.fault.empty()) throw FileError(c.fault);
    throw FileError(table.file + ": no numbers");
}

Samples take_sorted(Table& table, std::size_t column) {
    Column& c = table.columns.at(column);
    Samples samples{table.file, std::move(c.values), c.missing};
    sort_values(samples.sorted);
    if (samples.sorted.empty()) throw FileError(table.file + ": no numbers");
    if (samples.smallest() == samples.largest())
        throw FileError(table.file + ": fewer than two different values");
    return samples;
}

void check_support(const Samples& samples, double a, double b) {
    const std::string interval =
        "[" + number_text::shortest(a) + ", " + number_text::shortest(b) + "]";
    if (!(std::isfinite(a) && std::isfinite(b) && a < b))
        throw FileError(samples.file + ": the support " + interval + " is no interval");
    if (samples.smallest() < a || samples.largest() > b)
        throw FileError(
            samples.file + ": the support " + interval + " does not hold " +
            number_text::shortest(samples.smallest() < a ? samples.smallest() : samples.largest()));
}

}  // namespace samples_reader
