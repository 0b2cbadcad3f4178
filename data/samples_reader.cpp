#include "data/samples_reader.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <system_error>
#include <utility>

#include "data/number_text.h"
#include "data/plain_decimal.h"
#include "data/text_encoding.h"
#include "data/text_source.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"

namespace samples_reader {

namespace {

using number_text::classify;
using number_text::Kind;

bool blank(char c) { return c == ' ' || c == '\t'; }

// Where weights are read, a missing cell keeps its row's place in its column.
constexpr double missing_cell = std::numeric_limits<double>::quiet_NaN();

// Why a number is no weight (negative) or no count (negative or not whole),
// as the message goes on after the cell; empty where it is one.
std::string weight_reason(double value, Weighing weighing) {
    if (value < 0)
        return weighing == Weighing::counts ? " is negative, so it is no count"
                                            : " is negative, so it is no weight";
    if (weighing == Weighing::counts && value != std::floor(value))
        return " is not a whole number, so it is no count";
    return {};
}
bool line_end(char c) { return c == '\n' || c == '\r'; }
bool has(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// Where the first line end (a CR or an LF) at or after p lies, or end: 16
// bytes a look, whatever ends the lines.
const char* find_line_end(const char* p, const char* end) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int ends =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
        if (ends != 0) return p + std::countr_zero(static_cast<unsigned>(ends));
    }
    return std::find_if(p, end, line_end);
}

// Where the first byte at or after p that is no LF lies, or end.
const char* pass_line_feeds(const char* p, const char* end) {
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int feeds = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf));
        if (feeds != 0xFFFF) return p + std::countr_zero(static_cast<unsigned>(~feeds));
    }
    return std::find_if(p, end, [](char c) { return c != '\n'; });
}

// Where the line that ends at `at` (a CR or an LF) is followed by the next.
std::size_t after_line_end(std::string_view text, std::size_t at) {
    return at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
}

// Where the whole lines a text begins with end, a line's end being sure:
// a CR at the very end may be the first half of a CR LF. 0 without one.
std::size_t whole_lines(std::string_view text) {
    std::size_t last = text.find_last_of("\r\n");
    if (last != std::string_view::npos && last + 1 == text.size() && text[last] == '\r')
        last = last == 0 ? std::string_view::npos : text.find_last_of("\r\n", last - 1);
    return last == std::string_view::npos ? 0 : last + 1;
}

// A cell as a message shows it: on one line, its control bytes and the
// bytes that are no UTF-8 escaped, and not too long, cut between characters.
std::string shown(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::string s;
    std::size_t i = 0;
    while (i < text.size() && i < longest) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = text_encoding::character_length(text.substr(i));
        if (c == '\n') {
            s += "\\n";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c < 0x20 || c == 0x7F || length == 0) {
            constexpr char hex[] = "0123456789ABCDEF";
            s += {'\\', 'x', hex[c >> 4], hex[c & 15]};
        } else {
            s += text.substr(i, length);  // a character, of several bytes perhaps
            i += length;
            continue;
        }
        ++i;
    }
    if (i < text.size()) s += "…";
    return s;
}

std::string in_quotes(std::string_view text) { return '"' + shown(text) + '"'; }

// The separator, found in the first line that holds data: a tab, else a
// semicolon, else a comma; else blanks, if the first two lines split into
// as many cells by them; else none, one cell to a line.
enum class Separator { unknown, tab, semicolon, comma, blanks, none };

// The separator is found within this many bytes of the file's beginning.
constexpr std::size_t sniffed_bytes = 4 << 20;

// Fewer whole lines than this are read by the scan alone: a piece's start
// costs more than it wins.
constexpr std::size_t least_piece_bytes = 64 << 10;
// Where a test sets it, the size of the pieces, whatever the text's size.
std::atomic<std::size_t> testing_piece_bytes = 0;
// A test has the one scan read every text, without the shortcuts beside it.
bool scan_alone() { return testing_piece_bytes == SIZE_MAX; }

// The size of the pieces that `bytes` bytes of whole lines of a table of
// `columns` columns are read in, one for each core; 0 where they are too
// few to share, or where a piece's columns would cost it more than its
// text: rows so wide that it holds few of them.
std::size_t piece_size(std::size_t bytes, std::size_t columns) {
    if (const std::size_t testing = testing_piece_bytes) return bytes < testing ? 0 : testing;
    if (bytes < least_piece_bytes) return 0;
    const auto cores = static_cast<std::size_t>(numerics::worker_threads()) + 1;
    const std::size_t size = std::max(least_piece_bytes, bytes / cores + 1);
    constexpr std::size_t bytes_a_column = 256;
    return size / bytes_a_column < columns ? 0 : size;
}

// A line as the scan splits it, found before the scan by the same rule: a
// quote opens a quoted cell only where the cell so far is blanks; inside, a
// doubled quote stands for one, a single one closes it, and line ends
// belong to the cell. A line ends at LF, CR or CR LF; one that begins with
// '#' is a comment. `separator` 0 splits at blanks.
struct Line {
    std::string_view text;
    bool ended = false;
    std::size_t next = 0;  // where the next line begins
    int separators = 0;    // outside quotes
    int cells = 0;         // split at blanks
};

Line split_line(std::string_view text, std::size_t start, char separator) {
    Line line;
    std::size_t i = start;
    if (i < text.size() && text[i] == '#') {
        while (i < text.size() && !line_end(text[i]))
            ++i;
    } else {
        bool quotes = false, cell_blank = true, in_cell = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (quotes) {
                if (c != '"') continue;
                if (i + 1 < text.size() && text[i + 1] == '"')
                    ++i;
                else
                    quotes = false;
                continue;
            }
            if (line_end(c)) break;
            const bool separates = separator ? c == separator : blank(c);
            if (separates) {
                ++line.separators;
                cell_blank = true;
                in_cell = false;
                continue;
            }
            if (!blank(c) && !in_cell) {
                ++line.cells;
                in_cell = true;
            }
            if (c == '"' && cell_blank) quotes = true;
            if (!blank(c)) cell_blank = false;
        }
    }
    line.text = text.substr(start, i - start);
    line.ended = i < text.size();
    line.next = i + 1;
    if (line.ended && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++line.next;
    return line;
}

// The first two lines that hold data, the last of them perhaps without its end.
std::vector<Line> first_lines(std::string_view text, char separator) {
    std::vector<Line> lines;
    for (std::size_t start = 0; start < text.size() && lines.size() < 2;) {
        // Empty lines, as they most often come, passed at once.
        start = static_cast<std::size_t>(
            pass_line_feeds(text.data() + start, text.data() + text.size()) - text.data());
        if (start == text.size()) break;
        const Line line = split_line(text, start, separator);
        if (line.text.starts_with('#') ||
            line.text.find_first_not_of(" \t") == std::string_view::npos) {
            if (!line.ended) break;
        } else {
            lines.push_back(line);
        }
        if (!line.ended) break;
        start = line.next;
    }
    return lines;
}

// The separator of a text that begins with `prefix`, or unknown while more
// of it could change the answer; `complete`: no more will be looked at.
Separator separator_of(std::string_view prefix, bool complete, bool comma_allowed) {
    for (const auto& [c, s] :
         {std::pair{'\t', Separator::tab}, {';', Separator::semicolon}, {',', Separator::comma}}) {
        if (c == ',' && !comma_allowed) continue;
        const std::vector<Line> lines = first_lines(prefix, c);
        if (!complete && (lines.empty() || !lines[0].ended)) return Separator::unknown;
        if (!lines.empty() && lines[0].separators > 0) return s;
    }
    const std::vector<Line> lines = first_lines(prefix, 0);
    if (!complete && (lines.size() < 2 || !lines[1].ended)) return Separator::unknown;
    if (lines.empty()) return Separator::none;
    const int cells = lines[0].cells;
    if (cells > 1 && (lines.size() < 2 || lines[1].cells == cells)) return Separator::blanks;
    return Separator::none;
}

// Whole numbers, as decimal commas written with a comma separator leave them.
bool digits_only(std::string_view text, bool signed_) {
    if (signed_ && text.starts_with('-')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

constexpr const char* decimal_comma_hint = " (if the comma is a decimal sign: --decimal-comma)";

bool utf16_mark(std::string_view text) {
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

// A stretch of whole lines parsed apart from the scan, on its own core: the
// lines of plain cells that most files are made of, with what the scan
// would have noted about them. The piece stops before the first line whose
// reading needs the scan's state (a quote, a NUL, a row short of cells, the
// first number that decides the decimal sign); the scan takes over there.
struct PieceRules {
    Separator separator = Separator::none;
    char separator_char = 0;
    std::size_t columns = 0;
    std::vector<bool> faulted;    // columns whose cells count only when missing
    bool comma_possible = false;  // as the scan has it
    char decimal_sign = 0;
    std::uint64_t line_bytes = 1;
    Weighing weighing = Weighing::none;
};

struct Piece {
    // A cell of the piece the scan says something about: where, and what.
    struct Note {
        std::int64_t line = -1;  // counted from the piece's first line; -1: none
        std::string text;
        Kind kind = Kind::number;
    };
    std::string_view text;
    std::vector<std::vector<double>> values;  // by column
    std::vector<std::int64_t> missing;
    std::vector<Note> fault, not_positive;  // the first of each, by column
    std::int64_t lines = 0;                 // read, before stop
    std::vector<Note> not_weight;           // the first, by column, where weights are read
    std::size_t stop = 0;                   // where the scan takes over; text.size(): nowhere
    bool digit_pairs = true;                // every record read is two cells of digits only
};

// Calls cell(text) for each cell of a line without quotes, CR or NUL, split
// as the scan splits it, the blanks around an unquoted cell trimmed, while
// it returns true.
template <class Cell>
void split_plain_line(std::string_view line, Separator separator, char separator_char,
                      const Cell& cell) {
    const auto trimmed = [tab = separator_char == '\t'](std::string_view text) {
        const auto trims = [tab](char c) { return c == ' ' || (c == '\t' && !tab); };
        while (!text.empty() && trims(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && trims(text.back()))
            text.remove_suffix(1);
        return text;
    };
    if (separator == Separator::blanks) {
        while (!line.empty()) {
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos) break;
            line.remove_prefix(first);
            const std::size_t last = std::min(line.find_first_of(" \t"), line.size());
            if (!cell(line.substr(0, last))) return;
            line.remove_prefix(last);
        }
    } else if (separator_char == 0) {
        cell(trimmed(line));
    } else {
        for (;;) {
            const std::size_t cut = std::min(line.find(separator_char), line.size());
            if (!cell(trimmed(line.substr(0, cut))) || cut == line.size()) return;
            line.remove_prefix(cut + 1);
        }
    }
}

// Reads a piece into one read before, whose columns keep their memory. It
// counts in locals: pieces side by side in memory, read on two cores, would
// share cache lines.
void read_piece(Piece& piece, std::string_view text, const PieceRules& rules) {
    piece.values.resize(rules.columns);
    std::vector<std::vector<double>> values(rules.columns);
    const std::uint64_t expected = text.size() / rules.line_bytes;
    for (std::size_t c = 0; c < rules.columns; ++c) {
        values[c] = std::move(piece.values[c]);
        values[c].clear();
        if (!rules.faulted[c]) values[c].reserve(expected + expected / 4 + 16);
    }
    std::vector<std::int64_t> missing(rules.columns, 0);
    std::vector<Piece::Note> fault(rules.columns), not_positive(rules.columns),
        not_weight(rules.columns);
    std::int64_t lines = 0;
    bool digit_pairs = true;
    const bool undecided = rules.comma_possible && rules.decimal_sign == 0;
    std::vector<std::string_view> cells;
    std::vector<std::pair<Kind, double>> read(rules.columns);
    // Cells beyond the columns are not read; one more tells that there are.
    const std::size_t told_cells = std::max<std::size_t>(rules.columns, 2) + 1;
    // One line's cells; false, with nothing taken, where the scan must read it.
    const auto read_line = [&](std::string_view line) {
        cells.clear();
        split_plain_line(line, rules.separator, rules.separator_char, [&](std::string_view cell) {
            cells.push_back(cell);
            return cells.size() < told_cells;
        });
        if (cells.size() < rules.columns) return false;
        // A comma matters only where it may be the decimal sign.
        const auto comma_in = [&](std::size_t c) {
            return rules.comma_possible && has(cells[c], ',');
        };
        for (std::size_t c = 0; c < rules.columns; ++c) {
            const bool comma = comma_in(c);
            auto& [kind, value] = read[c];
            kind = number_text::classify(cells[c], value, rules.decimal_sign == ',' || comma);
            const bool counts = !rules.faulted[c] && fault[c].line < 0;
            if (undecided && counts && kind == Kind::number && (comma || has(cells[c], '.')))
                return false;  // the first fraction decides the decimal sign
        }
        for (std::size_t c = 0; c < rules.columns; ++c) {
            const auto [kind, value] = read[c];
            if (kind == Kind::missing) {
                ++missing[c];
                if (rules.weighing != Weighing::none) values[c].push_back(missing_cell);
            } else if (rules.faulted[c] || fault[c].line >= 0) {
                // a column that is no numbers counts only its missing cells
            } else if (kind == Kind::number && !(rules.decimal_sign == '.' && comma_in(c))) {
                values[c].push_back(value);
                if (!(value > 0) && not_positive[c].line < 0)
                    not_positive[c] = {lines, std::string(cells[c]), kind};
                if (rules.weighing != Weighing::none && not_weight[c].line < 0) {
                    if (const std::string why = weight_reason(value, rules.weighing); !why.empty())
                        not_weight[c] = {lines, std::string(cells[c]) + why, kind};
                }
            } else {
                fault[c] = {lines, std::string(cells[c]), kind};
            }
        }
        digit_pairs = digit_pairs && cells.size() == 2 && digits_only(cells[0], true) &&
                      digits_only(cells[1], false);
        return true;
    };
    // A line that is one number and nothing else, as most files of one
    // column are made, read as classify reads it: where it takes the whole
    // line, and finds a finite number, so would classify. Returns where
    // the next line begins, or nullptr where read_line must read it.
    const bool one_number =
        rules.columns == 1 && !rules.faulted[0] && rules.decimal_sign != ',' && !undecided;
    const char* const end = text.data() + text.size();
    const auto read_number_line = [&](const char* p) -> const char* {
        double value = 0;
        const char* stop = plain_decimal::read(p, end, value);
        if (!stop) {
            const auto [last, error] = std::from_chars(p, end, value);
            if (error != std::errc() || !std::isfinite(value)) return nullptr;
            stop = last;
        }
        if (stop == end || !line_end(*stop)) return nullptr;
        values[0].push_back(value);
        if (!(value > 0) && not_positive[0].line < 0)
            not_positive[0] = {lines, std::string(p, stop), Kind::number};
        digit_pairs = false;
        return text.data() + after_line_end(text, static_cast<std::size_t>(stop - text.data()));
    };
    // What a byte tells of its line, in one look at each: that the scan must
    // read the line, or that the line is more than blanks (a separating tab
    // makes cells).
    enum : std::uint8_t { scanned = 1, not_blank = 2 };
    std::array<std::uint8_t, 256> tells;
    tells.fill(not_blank);
    tells[' '] = 0;
    tells['\t'] = rules.separator_char == '\t' ? not_blank : 0;
    for (const char c : {'"', '\0'})
        tells[static_cast<unsigned char>(c)] = scanned;
    std::size_t at = 0;
    while (at < text.size()) {
        if (one_number && fault[0].line < 0) {
            if (const char* next = read_number_line(text.data() + at)) {
                ++lines;
                at = static_cast<std::size_t>(next - text.data());
                continue;
            }
        }
        // The text ends at a line's end.
        const auto stop =
            static_cast<std::size_t>(find_line_end(text.data() + at, end) - text.data());
        const std::string_view line = text.substr(at, stop - at);
        std::uint8_t told = 0;
        for (const char c : line)
            told |= tells[static_cast<unsigned char>(c)];
        if (told & scanned) break;
        if ((told & not_blank) && line[0] != '#' && !read_line(line)) break;
        ++lines;
        at = after_line_end(text, stop);
    }
    piece = {text,
             std::move(values),
             std::move(missing),
             std::move(fault),
             std::move(not_positive),
             lines,
             std::move(not_weight),
             at,
             digit_pairs};
}

}  // namespace

// The scan behind TableReader: a state machine over the characters, which
// lines without quotes pass by whole.
class Parser {
  public:
    // The file's size, where known, sizes the column of a one-column file
    // at once.
    Parser(std::string file, std::uint64_t bytes, ReadOptions options)
        : bytes_(bytes), options_(options) {
        table_.file = std::move(file);
        table_.read_with = options;
        if (options.decimal_comma) decimal_sign_ = ',';
    }

    void feed(std::string_view chunk);
    Table finish();

  private:
    void take(std::string_view text);
    void pass_lf_after_cr(std::string_view& text);
    std::size_t pass_empty_lines(std::string_view text);
    bool at_record_start() const;
    bool at_line_start() const;
    void take_lines(std::string_view lines, std::size_t size);
    void check_utf8(std::string_view chunk);
    void populate_ahead(std::size_t column, std::size_t added);
    void release_unused_pages();
    void merge(const Piece& piece);
    void scan(std::string_view text);
    const char* plain_line(const char* p, const char* end);
    void count_lines(const char* p, const char* end);
    void check_text(const char* p, const char* end);
    void append(const char* first, const char* last);
    void keep_cell();
    std::string_view cell() const { return cell_view_.data() ? cell_view_ : cell_; }
    void clear_cell();
    void begin_scanning(bool complete);
    void end_line();
    void end_cell();
    void end_record();
    void make_columns(bool only_row);
    Kind kind_of(std::string_view text, double& value) const;
    void data_cell(std::size_t column, std::string_view text);
    void break_column(std::size_t column, std::int64_t line, std::string_view text, Kind kind);
    std::string fault(std::string_view text, Kind kind) const;
    void read_as_windows_1252();
    std::string message(std::int64_t line, const std::string& what) const;
    [[noreturn]] void fail(std::int64_t line, const std::string& what) const;

    Table table_;
    std::uint64_t bytes_;
    ReadOptions options_;
    std::uint64_t line_bytes_ = 1;  // of a line of data near the beginning
    Separator separator_ = Separator::unknown;
    char separator_char_ = 0;
    std::string pending_;  // what came before the separator was known
    bool bom_checked_ = false;
    bool nul_ = false;  // the text being scanned holds a NUL byte
    text_encoding::Utf8Check utf8_;

    std::int64_t line_ = 1;         // of the character being read
    std::int64_t record_line_ = 1;  // where the record began
    bool record_start_ = true;
    bool after_cr_ = false;  // the last character was a CR, which ended a line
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
    // The first record's cells, until the second record shows whether the
    // file is a table or one line of samples.
    Names first_row_;
    std::int64_t first_record_line_ = 0;
    bool columns_made_ = false;
    std::int64_t values_ = 0;
    std::vector<Piece> pieces_;  // the last lines' pieces, kept for their memory
    // By column, how far its values' memory has been cleared ahead of them.
    struct Populated {
        const double* memory = nullptr;  // the values' memory it was cleared in
        std::size_t end = 0;
    };
    std::vector<Populated> populated_;

    // A comma may be the decimal sign: in a file separated by semicolons or
    // tabs, or where the reader was told so. The sign of the first number
    // with a fraction holds for the whole file.
    bool comma_possible_ = false;
    char decimal_sign_ = 0;  // '.', ',', or 0 before any fraction
    std::int64_t decimal_line_ = 0;
    bool digit_pairs_ = true;  // every record so far is two cells of digits only

    // A cell that broke its column, kept as it came where it is not ASCII,
    // so that its message can show it as Windows-1252 where the file turns
    // out to be so: no more of it than the message shows.
    struct Broken {
        std::size_t column;
        std::int64_t line;
        std::string text, why;
    };
    std::vector<Broken> not_ascii_;
};

std::string Parser::message(std::int64_t line, const std::string& what) const {
    return table_.file + ", line " + std::to_string(line) + ": " + what;
}

void Parser::fail(std::int64_t line, const std::string& what) const {
    throw FileError(message(line, what));
}

// A large piece's UTF-8 check is shared by the cores, which would otherwise
// wait for one to look at every byte before each parse. It is cut where a
// byte is ASCII, which in UTF-8 always begins a character: the text is
// UTF-8 where every stretch is, each but the last whole, and the last one's
// state goes on into the next piece.
void Parser::check_utf8(std::string_view chunk) {
    const auto cores = static_cast<std::size_t>(numerics::worker_threads()) + 1;
    if (chunk.size() < least_piece_bytes || cores == 1) {
        utf8_.feed(chunk);
        return;
    }
    std::vector<std::size_t> cuts = {0};
    for (std::size_t k = 1; k < cores; ++k) {
        std::size_t at = std::max(chunk.size() / cores * k, cuts.back() + 1);
        while (at < chunk.size() && static_cast<unsigned char>(chunk[at]) >= 0x80)
            ++at;
        if (at < chunk.size()) cuts.push_back(at);
    }
    cuts.push_back(chunk.size());
    std::vector<text_encoding::Utf8Check> checks(cuts.size() - 1);
    checks[0] = utf8_;
    numerics::for_each_share(
        static_cast<std::int64_t>(checks.size()), 1, [&](std::int64_t begin, std::int64_t end) {
            for (auto i = static_cast<std::size_t>(begin); i < static_cast<std::size_t>(end); ++i)
                checks[i].feed(chunk.substr(cuts[i], cuts[i + 1] - cuts[i]));
        });
    utf8_ = checks.back();
    for (std::size_t i = 0; i + 1 < checks.size(); ++i)
        if (!checks[i].valid()) utf8_.feed("\xFF");  // a byte that is UTF-8 nowhere
}

void Parser::feed(std::string_view chunk) {
    check_utf8(chunk);
    if (separator_ != Separator::unknown) {
        take(chunk);
        return;
    }
    pending_.append(chunk);
    if (!bom_checked_ && utf16_mark(pending_))
        throw FileError(table_.file + ": not a UTF-8 text file (UTF-16?)");
    if (!bom_checked_ && pending_.size() >= 3) {
        if (pending_.starts_with("\xEF\xBB\xBF")) pending_.erase(0, 3);
        bom_checked_ = true;
    }
    // Only a line's end, or the end of what is looked at, can decide.
    const bool ends = std::find_if(chunk.begin(), chunk.end(), line_end) != chunk.end();
    if (bom_checked_ && (ends || pending_.size() >= sniffed_bytes))
        begin_scanning(pending_.size() >= sniffed_bytes);
}

void Parser::begin_scanning(bool complete) {
    if (!bom_checked_ && pending_.starts_with("\xEF\xBB\xBF")) pending_.erase(0, 3);
    bom_checked_ = true;
    const std::string_view prefix = std::string_view(pending_).substr(0, sniffed_bytes);
    const Separator separator = separator_of(prefix, complete, !options_.decimal_comma);
    if (separator == Separator::unknown) return;
    separator_ = separator;
    separator_char_ = separator_ == Separator::tab         ? '\t'
                      : separator_ == Separator::semicolon ? ';'
                      : separator_ == Separator::comma     ? ','
                                                           : 0;
    const std::vector<Line> lines = first_lines(prefix, separator_char_);
    if (!lines.empty()) line_bytes_ = lines.back().text.size() + 1;
    comma_possible_ = options_.decimal_comma || separator_ == Separator::tab ||
                      separator_ == Separator::semicolon;
    digit_pairs_ = separator_ == Separator::comma && !options_.decimal_comma;
    std::string text = std::move(pending_);
    pending_.clear();
    take(text);
}

// The whole lines of a text are read in pieces on every core where the
// scan stands at a line's start; the rest, and whatever a piece leaves, by
// the scan. Blank lines and comments before the columns are passed at once.
void Parser::take(std::string_view text) {
    while (!text.empty()) {
        pass_lf_after_cr(text);
        if (!columns_made_ && at_record_start() && !scan_alone())
            text.remove_prefix(pass_empty_lines(text));
        if (text.empty()) return;
        if (!at_line_start()) {  // the scan ends the line it is in
            const char* stop = find_line_end(text.data(), text.data() + text.size());
            const std::size_t end =
                stop == text.data() + text.size()
                    ? text.size()
                    : after_line_end(text, static_cast<std::size_t>(stop - text.data()));
            scan(text.substr(0, end));
            text.remove_prefix(end);
            continue;
        }
        const std::size_t lines = whole_lines(text);
        const std::size_t size = piece_size(lines, table_.columns.size());
        // Each value takes two bytes at least: no piece can pass the limit.
        if (size == 0 || values_ + static_cast<std::int64_t>(lines / 2 + 1) > max_values) {
            scan(text);
            return;
        }
        take_lines(text.substr(0, lines), size);
        text.remove_prefix(lines);
    }
}

// The LF of a CR LF that a piece's end parted belongs to the line before.
void Parser::pass_lf_after_cr(std::string_view& text) {
    if (!after_cr_ || quotes_ || text.empty()) return;
    after_cr_ = false;
    if (text.front() == '\n') text.remove_prefix(1);
}

// How many bytes of blank lines and comments the text begins with, counted
// as the scan counts them, which would take them a line at a time. Stops
// before a line that does not end in the text, or that holds a NUL byte.
std::size_t Parser::pass_empty_lines(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;  // at a line's start
    while (p < end) {
        const char* feeds = pass_line_feeds(p, end);  // empty lines, as most are
        line_ += feeds - p;
        p = feeds;
        const char* stop = p;
        if (p < end && *p == '#') {
            stop = find_line_end(p, end);
            if (std::find(p, stop, '\0') != stop) break;
        } else {
            while (stop < end && blank(*stop) && *stop != separator_char_)
                ++stop;
        }
        if (stop == end || !line_end(*stop)) break;
        ++line_;
        p = stop + 1;
        if (*stop == '\r' && p == end) after_cr_ = true;
        if (*stop == '\r' && p < end && *p == '\n') ++p;
    }
    return static_cast<std::size_t>(p - begin);
}

bool Parser::at_record_start() const {
    return record_start_ && !comment_ && !quotes_ && !quote_ended_ && !quoted_ && !after_cr_ &&
           cells_ == 0 && cell().empty();
}

bool Parser::at_line_start() const { return columns_made_ && at_record_start(); }

// Pieces of about `size` bytes, each ending at a line's end.
void Parser::take_lines(std::string_view lines, std::size_t size) {
    PieceRules rules{separator_,      separator_char_, table_.columns.size(), {},
                     comma_possible_, decimal_sign_,   line_bytes_,           options_.weighing};
    for (const Column& c : table_.columns)
        rules.faulted.push_back(!c.fault.empty());
    std::vector<std::string_view> texts;
    const char* const lines_end = lines.data() + lines.size();
    for (std::size_t at = 0; at < lines.size();) {
        const auto stop = [&] {
            return static_cast<std::size_t>(find_line_end(lines.data() + at + size - 1, lines_end) -
                                            lines.data());
        };
        const std::size_t end =
            at + size >= lines.size() ? lines.size() : after_line_end(lines, stop());
        texts.push_back(lines.substr(at, end - at));
        at = end;
    }
    pieces_.resize(texts.size());
    numerics::for_each_share(static_cast<std::int64_t>(texts.size()), 1,
                             [&](std::int64_t begin, std::int64_t end) {
                                 for (std::int64_t i = begin; i < end; ++i)
                                     read_piece(pieces_[i], texts[i], rules);
                             });
    for (std::size_t c = 0; c < table_.columns.size(); ++c) {
        std::size_t added = 0;
        for (std::size_t i = 0; i < texts.size(); ++i)
            added += pieces_[i].values[c].size();
        populate_ahead(c, added);
    }
    // A piece holds where the scan before it ended at a line's start, outside
    // quotes; else the scan reads it too.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Piece& piece = pieces_[i];
        // A piece never begins with the LF of a CR LF: only the scan's
        // mark of a CR that ended the last piece goes.
        std::string_view rest = piece.text;
        pass_lf_after_cr(rest);
        if (!at_line_start()) {
            scan(piece.text);
            continue;
        }
        merge(piece);
        if (piece.stop < piece.text.size()) scan(piece.text.substr(piece.stop));
    }
}

// The column's new pages are cleared on every core, many pieces' worth at
// a time: one piece's pages are too few to share, and a single thread
// clearing them left the other cores waiting. The merge copies.
void Parser::populate_ahead(std::size_t column, std::size_t added) {
    constexpr std::size_t ahead = (std::size_t{16} << 20) / sizeof(double);
    std::vector<double>& values = table_.columns[column].values;
    populated_.resize(table_.columns.size());
    Populated& p = populated_[column];
    if (p.memory != values.data()) p = {values.data(), values.size()};  // moved, or new
    const std::size_t needed = values.size() + added;
    if (needed <= p.end || needed > values.capacity()) return;
    const std::size_t from = std::max(p.end, values.size());
    p.end = std::min(values.capacity(), needed + ahead);
    numerics::populate_pages(values.data() + from, (p.end - from) * sizeof(double));
}

// The pages cleared ahead that no value took go back to the system, which
// would otherwise count them while the values are sorted; a column that has
// given its memory up, or moved it, has none of them.
void Parser::release_unused_pages() {
    for (std::size_t c = 0; c < populated_.size(); ++c) {
        std::vector<double>& values = table_.columns[c].values;
        const Populated& p = populated_[c];
        if (p.memory == values.data() && p.end > values.size())
            numerics::release_pages(values.data() + values.size(),
                                    (p.end - values.size()) * sizeof(double));
    }
    populated_.clear();
}

void Parser::merge(const Piece& piece) {
    const std::int64_t first = line_;
    for (std::size_t i = 0; i < table_.columns.size(); ++i) {
        Column& c = table_.columns[i];
        c.missing += piece.missing[i];
        if (!c.fault.empty()) continue;
        const Piece::Note &broken = piece.fault[i], &below = piece.not_positive[i];
        if (below.line >= 0 && c.not_positive.empty() &&
            (broken.line < 0 || below.line < broken.line))
            c.not_positive = message(first + below.line,
                                     below.text + " is not positive, so it has no logarithm");
        if (const Piece::Note& odd = piece.not_weight[i];
            odd.line >= 0 && c.not_weight.empty() && (broken.line < 0 || odd.line < broken.line))
            c.not_weight = message(first + odd.line, odd.text);
        if (broken.line >= 0) {
            break_column(i, first + broken.line, broken.text, broken.kind);
        } else {
            c.values.insert(c.values.end(), piece.values[i].begin(), piece.values[i].end());
            values_ += static_cast<std::int64_t>(piece.values[i].size());
        }
    }
    line_ += piece.lines;
    if (piece.lines > 0) record_line_ = line_ - 1;
    digit_pairs_ = digit_pairs_ && piece.digit_pairs;
}

void Parser::count_lines(const char* p, const char* end) {
    for (; p < end; ++p) {
        if (*p == '\n' && !after_cr_) ++line_;
        if (*p == '\r') ++line_;
        after_cr_ = *p == '\r';
    }
}

// A NUL byte is no text's, and says most often UTF-16.
void Parser::check_text(const char* p, const char* end) {
    if (!nul_) return;
    if (const auto* nul = static_cast<const char*>(std::memchr(p, 0, end - p))) {
        count_lines(p, nul);
        fail(line_, "a NUL byte: not a UTF-8 text file (UTF-16?)");
    }
}

void Parser::scan(std::string_view text) {
    nul_ = std::memchr(text.data(), 0, text.size()) != nullptr;
    const bool blanks = separator_ == Separator::blanks;
    // The characters that end a run of plain ones.
    std::array<bool, 256> special{};
    for (const char c : {'\n', '\r', '"', '\0'})
        special[static_cast<unsigned char>(c)] = true;
    if (separator_char_ != 0) special[static_cast<unsigned char>(separator_char_)] = true;
    if (blanks) special[' '] = special['\t'] = true;

    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        if (after_cr_ && !quotes_) {  // a CR LF ends one line
            after_cr_ = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        if (record_start_ && !comment_ && !quote_ended_) {
            if (const char* next = plain_line(p, end)) {
                p = next;
                continue;
            }
        }
        if (comment_) {
            const char* line_end_at = std::find_if(p, end, line_end);
            check_text(p, line_end_at);
            if (line_end_at == end) break;
            comment_ = false;
            ++line_;
            after_cr_ = *line_end_at == '\r';
            p = line_end_at + 1;
            continue;
        }
        if (quotes_) {
            const auto* quote = static_cast<const char*>(std::memchr(p, '"', end - p));
            const char* stop = quote ? quote : end;
            check_text(p, stop);
            count_lines(p, stop);
            append(p, stop);
            if (!quote) break;
            after_cr_ = false;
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
        if (c == '\0') {
            fail(line_, "a NUL byte: not a UTF-8 text file (UTF-16?)");
        } else if (c == '\n' || c == '\r') {
            end_line();
            ++line_;
            record_start_ = true;
            after_cr_ = c == '\r';
        } else if (c == '"') {
            const std::string_view so_far = cell();
            if (quoted_) fail(record_line_, "text after a closing quote");
            if (std::all_of(so_far.begin(), so_far.end(), blank)) {
                clear_cell();
                quotes_ = quoted_ = true;
            } else {
                append(p - 1, p);
            }
        } else if (!blanks || !cell().empty() || quoted_) {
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
    const char* stop = find_line_end(p, end);
    if (stop == end) return nullptr;
    const std::string_view line(p, stop - p);
    if (line.find('"') != std::string_view::npos) return nullptr;
    if (nul_ && line.find('\0') != std::string_view::npos) return nullptr;
    record_line_ = line_++;
    const char* next = stop + 1;
    if (*stop == '\r' && next == end) after_cr_ = true;  // an LF may follow
    if (*stop == '\r' && next < end && *next == '\n') ++next;
    // Blanks alone make an empty line, but a separating tab makes cells.
    const bool empty = std::all_of(line.begin(), line.end(),
                                   [this](char c) { return blank(c) && c != separator_char_; });
    if (empty || line[0] == '#') return next;
    split_plain_line(line, separator_, separator_char_, [this](std::string_view cell) {
        cell_view_ = cell;
        end_cell();
        return true;
    });
    end_record();
    return next;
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
    if (digit_pairs_) digit_pairs_ = !quoted_ && digits_only(text, cells_ == 0);
    if (header_decided_) {
        if (!columns_made_) make_columns(false);
        data_cell(cells_, text);
    } else {
        // A very wide first row counts against the memory budget before it
        // grows: where it begins a table, each cell becomes a column.
        if (const std::size_t n = first_row_.size(); n >= 4096 && (n & (n - 1)) == 0)
            numerics::require_memory(2 * n, sizeof(std::size_t));
        first_row_.push_back(text);
    }
    ++cells_;
    clear_cell();
    quoted_ = false;
}

// The columns, once a second record shows the first is one row of a table,
// or at the end: a file of one line of several numbers without a header is
// read as one sample to a cell, and a header alone makes no columns.
void Parser::make_columns(bool only_row) {
    columns_made_ = true;
    const std::size_t n = first_row_.size();
    const std::int64_t line = std::exchange(record_line_, first_record_line_);
    if (only_row && !table_.header && n > 1) {
        numerics::require_memory(n, sizeof(double));
        table_.columns.resize(1);
        table_.columns[0].values.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            data_cell(0, first_row_[i]);
    } else if (only_row && table_.header) {
        table_.names = std::move(first_row_);
    } else {
        // With its first numbers, or the pieces' counts of it.
        numerics::require_memory(n, sizeof(Column) + 4 * sizeof(double));
        table_.columns.resize(n);
        if (n == 1) {
            // A quarter more than the lines the file seems to hold, in
            // address space; only what is filled takes memory.
            const std::uint64_t lines = bytes_ / line_bytes_;
            std::vector<double>& values = table_.columns[0].values;
            values.reserve(std::min<std::uint64_t>(lines + lines / 4 + 16, max_values + 1));
            numerics::advise_huge_pages(values.data(), values.capacity() * sizeof(double));
        }
        if (table_.header) {
            table_.names = std::move(first_row_);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                data_cell(i, first_row_[i]);
        }
    }
    record_line_ = line;
    first_row_ = Names();  // its memory too
}

void Parser::end_record() {
    const std::size_t cells = cells_;
    cells_ = 0;
    if (cells == 0) return;
    // A whole number after rows of two: a decimal comma, most likely, in a
    // number without a fraction.
    const bool lone_whole_number = digit_pairs_ && cells == 1;
    if (cells != 2) digit_pairs_ = false;
    if (!header_decided_) {
        header_decided_ = true;
        first_record_line_ = record_line_;
        for (std::size_t i = 0; i < first_row_.size() && !table_.header; ++i) {
            double value = 0;
            table_.header = kind_of(first_row_[i], value) == Kind::not_number;
        }
        if (table_.header) digit_pairs_ = false;
        return;
    }
    if (cells < table_.columns.size())
        fail(record_line_,
             std::to_string(cells) + (cells == 1 ? " cell" : " cells") +
                 (table_.header ? " where the header has "
                                : " where line " + std::to_string(first_record_line_) + " has ") +
                 std::to_string(table_.columns.size()) +
                 (lone_whole_number ? decimal_comma_hint : ""));
}

Kind Parser::kind_of(std::string_view text, double& value) const {
    return classify(text, value, decimal_sign_ == ',' || (comma_possible_ && has(text, ',')));
}

void Parser::data_cell(std::size_t column, std::string_view text) {
    if (column >= table_.columns.size()) return;  // beyond the header: not read
    Column& c = table_.columns[column];
    double value = 0;
    const Kind kind = kind_of(text, value);
    if (kind == Kind::missing) {
        ++c.missing;
        if (options_.weighing != Weighing::none && c.fault.empty()) {
            c.values.push_back(missing_cell);
            if (++values_ > max_values)
                throw FileError(table_.file + ": more than " + std::to_string(max_values) +
                                " values");
        }
        return;
    }
    if (!c.fault.empty()) return;
    const bool comma = has(text, ',');
    if (kind == Kind::number && !(comma && decimal_sign_ == '.')) {
        if (comma_possible_ && decimal_sign_ == 0 && (comma || has(text, '.'))) {
            decimal_sign_ = comma ? ',' : '.';
            decimal_line_ = record_line_;
        }
        c.values.push_back(value);
        if (!(value > 0) && c.not_positive.empty())
            c.not_positive = message(
                record_line_, std::string(text) + " is not positive, so it has no logarithm");
        if (options_.weighing != Weighing::none && c.not_weight.empty()) {
            if (const std::string why = weight_reason(value, options_.weighing); !why.empty())
                c.not_weight = message(record_line_, std::string(text) + why);
        }
        if (++values_ > max_values)
            throw FileError(table_.file + ": more than " + std::to_string(max_values) + " values");
        return;
    }
    break_column(column, record_line_, text, kind);
}

// The column is no numbers: it says why, from its first cell that is none,
// and gives back the memory of its numbers.
void Parser::break_column(std::size_t column, std::int64_t line, std::string_view text, Kind kind) {
    Column& c = table_.columns[column];
    std::string why = fault(text, kind);
    c.fault = message(line, in_quotes(text) + why);
    values_ -= static_cast<std::int64_t>(c.values.size());
    c.values = std::vector<double>();
    constexpr std::size_t shown_bytes = 41;  // in_quotes shows 40 and tells of more
    if (std::any_of(text.begin(), text.end(), [](char b) { return b & 0x80; }))
        not_ascii_.push_back(
            {column, line, std::string(text.substr(0, shown_bytes)), std::move(why)});
}

// Why a cell is no number, with what its decimal sign suggests.
std::string Parser::fault(std::string_view text, Kind kind) const {
    if (kind == Kind::not_finite) return " is not a finite number";
    const bool comma = has(text, ','), point = has(text, '.');
    double value = 0;
    const bool with_point = classify(text, value) == Kind::number;
    const bool with_comma = !point && classify(text, value, true) == Kind::number;
    const std::string where =
        decimal_line_ > 0 ? "where line " + std::to_string(decimal_line_) : "where the numbers";
    if (comma_possible_ && comma && point &&
        text.find_first_not_of("0123456789+-.,eE") == std::string_view::npos)
        return " holds both a point and a comma";
    if (decimal_sign_ == ',' && with_point)
        return " has a decimal point, " + where + " " + (decimal_line_ > 0 ? "has" : "have") +
               " a decimal comma";
    if (decimal_sign_ == '.' && comma && with_comma)
        return " has a decimal comma, " + where + " has a decimal point";
    if (comma && with_comma) return std::string(" is not a number") + decimal_comma_hint;
    return " is not a number";
}

Table Parser::finish() {
    if (separator_ == Separator::unknown) begin_scanning(true);
    if (quotes_) fail(record_line_, "a quoted cell has no end");
    if (!record_start_ && !comment_) end_line();  // the last line has no end
    if (header_decided_ && !columns_made_) make_columns(true);
    table_.decimal_comma = decimal_sign_ == ',';
    table_.two_digit_columns = digit_pairs_ && header_decided_;
    if (!utf8_.valid()) read_as_windows_1252();
    release_unused_pages();
    return std::move(table_);
}

// What the table holds of the file's text, its names and the cells its
// messages show, read as Windows-1252; its numbers are ASCII, alike in both.
void Parser::read_as_windows_1252() {
    table_.windows_1252 = true;
    Names names;
    for (std::size_t i = 0; i < table_.names.size(); ++i)
        names.push_back(text_encoding::from_windows_1252(table_.names[i]));
    table_.names = std::move(names);
    for (const Broken& b : not_ascii_)
        table_.columns[b.column].fault =
            message(b.line, in_quotes(text_encoding::from_windows_1252(b.text)) + b.why);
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

}  // namespace

namespace testing {

void set_piece_bytes(std::size_t bytes) { testing_piece_bytes = bytes; }

}  // namespace testing

namespace {

// The sort below works on order keys held in the doubles' own storage.
std::uint64_t key_of(double stored) { return std::bit_cast<std::uint64_t>(stored); }
double stored_key(std::uint64_t key) { return std::bit_cast<double>(key); }

constexpr int digit_bits = 11;
constexpr std::size_t radix = std::size_t{1} << digit_bits;
// Keys that, with as many beside them, fit a core's cache, where passes of
// the low digits cost little; fewer than few_keys go to std::sort.
constexpr std::size_t cached_keys = std::size_t{1} << 16;
constexpr std::size_t few_keys = 64;

// The number of low bits in which some keys differ: above them, all agree.
int differing_bits(std::span<const double> keys) {
    std::uint64_t low = ~std::uint64_t{0}, high = 0;
    for (const double k : keys) {
        low = std::min(low, key_of(k));
        high = std::max(high, key_of(k));
    }
    return keys.empty() ? 0 : 64 - std::countl_zero(low ^ high);
}

std::size_t digit_at(double key, int shift) { return (key_of(key) >> shift) & (radix - 1); }

// Where each digit's keys begin, from how many there are of each: radix + 1
// places, counts[digit + 1] on entry.
void count_to_starts(std::span<std::size_t> counts) {
    for (std::size_t b = 1; b <= radix; ++b)
        counts[b] += counts[b - 1];
}

// The keys of `from` into `to`, stably by their digit at `shift`, each
// digit's keys going from starts[digit] on.
void move_by_digit(std::span<const double> from, std::span<double> to, int shift,
                   std::span<std::size_t> starts) {
    for (const double k : from)
        to[starts[digit_at(k, shift)]++] = k;
}

// Sorts the keys, with scratch of the same size beside them; the result is
// in keys. Many keys that differ in many bits are first split by their
// highest differing digit, each part sorted alone; the rest take their
// differing digits lowest first, in passes that are stable, all counted in
// one look at the keys.
void sort_keys(std::span<double> keys, std::span<double> scratch) {
    if (keys.size() < few_keys) {
        std::sort(keys.begin(), keys.end(),
                  [](double a, double b) { return key_of(a) < key_of(b); });
        return;
    }
    const int bits = differing_bits(keys);
    if (keys.size() > cached_keys && bits > digit_bits) {
        const int shift = bits - digit_bits;
        std::vector<std::size_t> counts(radix + 1);
        for (const double k : keys)
            ++counts[digit_at(k, shift) + 1];
        count_to_starts(counts);
        const std::vector<std::size_t> starts = counts;
        move_by_digit(keys, scratch, shift, counts);
        for (std::size_t b = 0; b < radix; ++b) {
            const std::size_t at = starts[b], size = starts[b + 1] - at;
            sort_keys(scratch.subspan(at, size), keys.subspan(at, size));
            std::copy_n(scratch.begin() + at, size, keys.begin() + at);
        }
        return;
    }
    const int passes = (bits + digit_bits - 1) / digit_bits;
    std::vector<std::size_t> counts(static_cast<std::size_t>(passes) * (radix + 1));
    const auto digit_counts = [&](int pass) {
        return std::span(counts).subspan(static_cast<std::size_t>(pass) * (radix + 1), radix + 1);
    };
    for (const double k : keys)
        for (int pass = 0; pass < passes; ++pass)
            ++digit_counts(pass)[digit_at(k, pass * digit_bits) + 1];
    std::span<double> from = keys, to = scratch;
    for (int pass = 0; pass < passes; ++pass) {
        const std::span<std::size_t> starts = digit_counts(pass);
        const bool shared = std::find(starts.begin(), starts.end(), keys.size()) != starts.end();
        if (shared) continue;  // every key has the same digit here
        count_to_starts(starts);
        move_by_digit(from, to, pass * digit_bits, starts);
        std::swap(from, to);
    }
    if (from.data() != keys.data()) std::copy(from.begin(), from.end(), keys.begin());
}

}  // namespace

// The numbers' order keys, sorted by their highest differing digit in one
// pass shared by the cores (each counts and moves its own stretch, in
// order), then each digit's keys sorted by sort_keys, the digits shared
// among the cores by the keys they hold.
void sort_values(std::vector<double>& values) {
    const std::size_t n = values.size();
    if (n < radix) {
        std::sort(values.begin(), values.end());
        return;
    }
    const std::size_t shares =
        std::min<std::size_t>(numerics::worker_threads() + 1, n / cached_keys + 1);
    const auto stretch = [&](std::size_t share) {
        return std::pair{share * n / shares, (share + 1) * n / shares};
    };
    const auto each_share = [&](const auto& work) {
        numerics::for_each_share(static_cast<std::int64_t>(shares), 1,
                                 [&](std::int64_t begin, std::int64_t end) {
                                     for (auto share = static_cast<std::size_t>(begin);
                                          share < static_cast<std::size_t>(end); ++share)
                                         work(share);
                                 });
    };
    std::vector<std::uint64_t> lowest(shares), highest(shares);
    each_share([&](std::size_t share) {
        const auto [begin, end] = stretch(share);
        std::uint64_t low = ~std::uint64_t{0}, high = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint64_t key = order_key(values[i]);
            values[i] = stored_key(key);
            low = std::min(low, key);
            high = std::max(high, key);
        }
        lowest[share] = low;
        highest[share] = high;
    });
    const std::uint64_t differ = *std::min_element(lowest.begin(), lowest.end()) ^
                                 *std::max_element(highest.begin(), highest.end());
    const int shift = std::max(64 - std::countl_zero(differ) - digit_bits, 0);
    std::vector<double> spare;
    spare.reserve(n);
    numerics::advise_huge_pages(spare.data(), n * sizeof(double));
    numerics::populate_pages(spare.data(), n * sizeof(double));
    spare.resize(n);
    // counts[share * radix + digit]: first how many, then where the next goes.
    std::vector<std::size_t> counts(shares * radix);
    each_share([&](std::size_t share) {
        const auto [begin, end] = stretch(share);
        std::size_t* count = counts.data() + share * radix;
        for (std::size_t i = begin; i < end; ++i)
            ++count[digit_at(values[i], shift)];
    });
    std::vector<std::size_t> starts(radix + 1);
    for (std::size_t d = 0, start = 0; d < radix; ++d) {
        starts[d] = start;
        for (std::size_t share = 0; share < shares; ++share)
            start += std::exchange(counts[share * radix + d], start);
    }
    starts[radix] = n;
    each_share([&](std::size_t share) {
        const auto [begin, end] = stretch(share);
        std::size_t* next = counts.data() + share * radix;
        for (std::size_t i = begin; i < end; ++i)
            spare[next[digit_at(values[i], shift)]++] = values[i];
    });
    // A share sorts the digits whose keys begin in its stretch, and turns
    // them back into numbers.
    each_share([&](std::size_t share) {
        const auto [begin, end] = stretch(share);
        for (std::size_t d = 0; d < radix; ++d) {
            const std::size_t at = starts[d], size = starts[d + 1] - at;
            if (at < begin || at >= end || size == 0) continue;
            const std::span<double> keys = std::span(spare).subspan(at, size);
            sort_keys(keys, std::span(values).subspan(at, size));
            for (std::size_t i = at; i < at + size; ++i)
                values[i] = from_order_key(key_of(spare[i]));
        }
    });
}

std::string_view Names::operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
}

void Names::push_back(std::string_view name) {
    text_.append(name);
    ends_.push_back(text_.size());
}

std::string Table::label(std::size_t column) const {
    const std::string_view named = name(column);
    return named.empty() ? "column " + std::to_string(column + 1) : std::string(named);
}

TableReader::TableReader(std::string file, std::uint64_t expected_bytes, ReadOptions options)
    : parser_(std::make_unique<Parser>(std::move(file), expected_bytes, options)) {}

TableReader::~TableReader() = default;

void TableReader::feed(std::string_view piece) { parser_->feed(piece); }

Table TableReader::finish() { return parser_->finish(); }

Table parse(std::string_view text, const std::string& file, ReadOptions options) {
    TableReader reader(file, text.size(), options);
    reader.feed(text);
    return reader.finish();
}

std::string encoding_note(const Table& table) {
    return table.windows_1252 ? "read as Windows-1252, not UTF-8" : "";
}

std::string decimal_comma_warning(const Table& table) {
    if (!table.two_digit_columns) return {};
    return table.file +
           ": every line is two whole numbers separated by a comma, read as two columns; if "
           "the comma is a decimal sign, read it with --decimal-comma";
}

Table read(const std::string& path, ReadOptions options, ReadProgress* progress) {
    TextSource source(path, max_file_bytes, progress ? &progress->cancelled : nullptr);
    if (progress) progress->total_bytes = source.stored_bytes();
    TableReader reader(source.name(), source.expected_text_bytes(), options);
    TextAhead text(source);
    for (std::string_view piece; !(piece = text.next()).empty();) {
        if (progress && progress->cancelled) throw Cancelled();
        reader.feed(piece);
        if (progress) progress->bytes_read = text.consumed_bytes();
    }
    if (progress && progress->cancelled) throw Cancelled();
    return reader.finish();
}

namespace {

// "its columns are "a", "b" and "c"", or "it has 2 columns": what a column
// that is not there could have been.
std::string columns_there(const Table& table) {
    const std::size_t width = table.width();
    if (!table.header)
        return width == 1 ? "it has 1 column" : "it has columns 1 to " + std::to_string(width);
    constexpr std::size_t listed = 10;
    std::string names;
    for (std::size_t i = 0; i < width && i < listed; ++i) {
        if (i > 0) names += i + 1 == width ? " and " : ", ";
        names += in_quotes(table.name(i));
    }
    if (width > listed) names += " and " + std::to_string(width - listed) + " more";
    return (width == 1 ? "its column is " : "its columns are ") + names;
}

}  // namespace

std::size_t choose(const Table& table, const std::string& column, std::string* note) {
    const auto& columns = table.columns;
    const std::size_t width = table.width();
    if (!column.empty()) {
        std::size_t index = 0;
        while (index < table.names.size() && table.names[index] != column)
            ++index;
        const bool named = index < table.names.size();
        std::size_t number = 0;
        const auto [stop, error] =
            std::from_chars(column.data(), column.data() + column.size(), number);
        const bool a_number = error == std::errc() && stop == column.data() + column.size() &&
                              number >= 1 && number <= width;
        if (!named) {
            if (!a_number)
                throw FileError(table.file + ": no column " + in_quotes(column) + "; " +
                                columns_there(table));
            index = number - 1;
        } else if (a_number && number - 1 != index && note) {
            *note = table.file + ": took the column named " + in_quotes(column) + " (column " +
                    std::to_string(index + 1) + "), not column " + std::to_string(number) + " (" +
                    shown(table.label(number - 1)) + ")";
        }
        if (index < columns.size() && !columns[index].fault.empty())
            throw FileError(columns[index].fault);
        if (index >= columns.size() || columns[index].values.empty())
            throw FileError(table.file + ": no numbers in " + shown(table.label(index)));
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
    Samples samples{table.file, std::move(c.values), c.missing, {}};
    sort_values(samples.sorted);
    if (samples.sorted.empty()) throw FileError(table.file + ": no numbers");
    if (samples.smallest() == samples.largest())
        throw FileError(table.file + ": fewer than two different values");
    return samples;
}

Samples take_weighted(Table& table, std::size_t column, std::size_t weight_column,
                      const std::string& weight_name) {
    if (weight_column == column)
        throw FileError(table.file + ": the weights cannot be the values' own column (" +
                        table.label(column) + ")");
    const Column& w = table.columns.at(weight_column);
    if (!w.fault.empty()) throw FileError(w.fault);
    if (!w.not_weight.empty()) throw FileError(w.not_weight);
    Column& v = table.columns.at(column);
    if (v.values.size() != w.values.size())  // a row without both cells is refused by the read
        throw FileError(table.file + ": the values and the weights are not read row by row");
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(v.values.size());
    Samples samples{table.file, {}, 0, {}};
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        const double value = v.values[i], weight = w.values[i];
        if (std::isnan(value) || std::isnan(weight))
            ++samples.missing;
        else if (weight > 0)  // a zero weight leaves its value out
            pairs.emplace_back(value, weight);
    }
    const auto rows = static_cast<std::int64_t>(v.values.size());
    v.values = std::vector<double>();
    const char* const word = table.read_with.weighing == Weighing::counts ? "count" : "weight";
    if (pairs.empty() && samples.missing == rows)
        throw FileError(table.file + ": no row holds both a value and a " + word);
    if (pairs.empty())
        throw FileError(table.file + ": every " + word + " in " + weight_name + " is zero");
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.first < b.first ||
               (a.first == b.first && std::signbit(a.first) && !std::signbit(b.first));
    });
    for (const auto& [value, weight] : pairs) {
        if (!samples.sorted.empty() && samples.sorted.back() == value &&
            std::signbit(samples.sorted.back()) == std::signbit(value)) {
            samples.weights.back() += weight;
        } else {
            samples.sorted.push_back(value);
            samples.weights.push_back(weight);
        }
    }
    if (samples.smallest() == samples.largest())
        throw FileError(table.file + ": fewer than two different values of weight above zero");
    return samples;
}

void check_support(const Samples& samples, const Support& support) {
    const auto& [a, b] = support;
    const std::string interval = (a ? "[" + number_text::shortest(*a) : std::string("(-inf")) +
                                 ", " + (b ? number_text::shortest(*b) + "]" : std::string("inf)"));
    const bool finite = (!a || std::isfinite(*a)) && (!b || std::isfinite(*b));
    if (!finite || (a && b && !(*a < *b)))
        throw FileError(samples.file + ": the support " + interval + " is no interval");
    if ((a && samples.smallest() < *a) || (b && samples.largest() > *b))
        throw FileError(samples.file + ": the support " + interval + " does not hold " +
                        number_text::shortest(a && samples.smallest() < *a ? samples.smallest()
                                                                           : samples.largest()));
}

void check_positive(const Table& table, std::size_t column) {
    const Column& c = table.columns.at(column);
    if (!c.not_positive.empty()) throw FileError(c.not_positive);
}

void take_logarithms(Samples& samples, const Support& support) {
    const auto& [a, b] = support;
    if (a && !(*a > 0))
        throw FileError(samples.file + ": on a log scale the support must begin above 0, not " +
                        number_text::shortest(*a));
    if (!(samples.smallest() > 0))  // check_positive was not asked
        throw FileError(samples.file + ": " + number_text::shortest(samples.smallest()) +
                        " is not positive, so it has no logarithm");
    if (std::log(samples.smallest()) == std::log(samples.largest()))
        throw FileError(samples.file + ": fewer than two different logarithms");
    if (a && b && !(std::log(*a) < std::log(*b)))
        throw FileError(samples.file + ": the support's ends have the same logarithm");
    for (double& v : samples.sorted)
        v = std::log(v);
}

std::size_t numeric_columns(const Table& table) {
    return static_cast<std::size_t>(std::count_if(table.columns.begin(), table.columns.end(),
                                                  [](const Column& c) { return c.numeric(); }));
}

std::string column_note(const Table& table, std::size_t column) {
    const std::size_t numeric = numeric_columns(table);
    if (numeric < 2) return {};
    const std::string_view named = table.name(column);
    const std::string name = named.empty() ? table.label(column) : '"' + std::string(named) + '"';
    return "took " + name + " (column " + std::to_string(column + 1) + " of " +
           std::to_string(numeric) + " with numbers; --column names another)";
}

}  // namespace samples_reader
