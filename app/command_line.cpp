/*
 * Turns the program's arguments into a ParsedCommandLine: the file to open, how to estimate it,
 * what its figure adds and the picture to write, or else a usage error. parse_command_line()
 * declares the options, lets QCommandLineParser split the words, then checks them in groups
 * through helpers that return a message, empty for success. The sketch commands leave by a path of
 * their own. For --render a RenderReader fills a request and keeps the first failure; the request
 * reaches the result if there was none. Order matters: --page is read before the options whose
 * ranges depend on it.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "app/control_ranges.h"
#include "app/figure_export.h"
#include "data/number_text.h"
#include "data/output_target.h"
#include "data/sketch.h"
#include "data/sketch_sql.h"
#include "estimate/cumulative.h"
#include "estimate/histogram.h"
#include "estimate/modes.h"
#include "estimate/own_samples.h"
#include "numerics/bandwidth.h"
#include "numerics/montecarlo.h"

namespace {

using Page = RenderRequest::Page;

// "A:B", "A:" or ":B" with finite C-locale decimals, A < B where both are
// given; an end left out is none. Nothing where the text is no such thing,
// or (unless `open`) an end is left out.
struct Ends {
    std::optional<double> from, to;
};
// Splits at the colon and parses the two sides in turn. With `open`, "0:" gives from = 0 and no
// to, while ":" alone passes the loop and is refused after it. "1:2:3" has three parts and is
// refused at once.
std::optional<Ends> ends_of(const QString& text, bool open) {
    const QStringList ends = text.split(':');
    if (ends.size() != 2) return std::nullopt;
    Ends e;
    for (int i = 0; i < 2; ++i) {
        const std::string end = ends[i].trimmed().toStdString();
        if (end.empty() && open) continue;
        const std::optional<double> value = number_text::parse(end);
        if (!value) return std::nullopt;
        (i == 0 ? e.from : e.to) = value;
    }
    if (!e.from && !e.to) return std::nullopt;
    // Written as "not less than", so that equal ends such as 3:3 are refused along with reversed
    // ones such as 5:2.
    if (e.from && e.to && !(*e.from < *e.to)) return std::nullopt;
    return e;
}

// Indexed by the value of Page, and page() casts an index back to a Page, so the order here must
// be that of the enum.
const char* const page_names[] = {"discrete", "monte-carlo", "continuous"};

// The options that go with a figure written, not with the picture.
const char* const figure_options[] = {"size", "title", "x-label"};

QString quoted(const QString& text) { return '"' + text + '"'; }

// A file the command line names: the option that names it, the name given,
// and the file it is, where that can be found (where an output's cannot be,
// its write says why).
struct NamedFile {
    QString option, path;
    // Empty where no path was given or the file could not be found; same_file() then reports no
    // match for such an output.
    std::optional<output_target::Identity> identity;
    bool stream = false;  // a device, a FIFO or standard output
};

// An output, followed as its write follows it.
NamedFile output_named(const char* option, const std::optional<QString>& path) {
    // An option not given yields an entry without an identity, so the caller can compare it with
    // other files without asking first whether it was set.
    if (!path) return {option, {}, std::nullopt};
    const output_target::Resolved resolved =
        output_target::resolve(QFile::encodeName(*path).toStdString());
    if (!resolved.target) return {option, *path, std::nullopt};
    // A target of a kind other than replaced is written into as a stream. RenderReader::output()
    // uses this to accept a name without a known extension as PNG.
    return {option, *path, resolved.target->identity,
            resolved.target->kind != output_target::Kind::replaced};
}

// "--render "a.png" and FILE "a.png" are the same file", where they are.
QString same_file(const NamedFile& output, const NamedFile& other) {
    // Two empty identities would compare equal, so an output without one is ruled out first. The
    // empty text returned for different files counts as no failure in fail().
    if (!output.identity || output.identity != other.identity) return {};
    return QString("%1 %2 and %3 %4 are the same file")
        .arg(output.option, quoted(output.path), other.option, quoted(other.path));
}

// Whether the chosen item's action reads the setting: an option it would
// ignore is refused, as the window leaves such a control without effect.
bool item_reads(Page page, int item, const QString& option) {
    using namespace page_controls;
    // Pairs the option's name with the bit of its setting. The tables looked up below hold, for an
    // item, the bits of the settings its action reads.
    const std::pair<const char*, Setting> settings[] = {{"spread", spread},
                                                        {"distance", distance},
                                                        {"count", count},
                                                        {"exact", exact},
                                                        {"sense", sense}};
    // The caller must pass one of the five names above, since the result is used below without a
    // test for the end of the list.
    const auto setting = std::find_if(std::begin(settings), std::end(settings),
                                      [&](const auto& s) { return option == s.first; });
    // An item outside a table counts as one that reads nothing, so an option given with it is
    // refused rather than looked up beyond the end.
    const auto item_read = [item](const auto& reads) {
        return item >= 0 && static_cast<std::size_t>(item) < reads.size()
                   ? reads[static_cast<std::size_t>(item)]
                   : 0u;
    };
    // Looked up in the tables of all three pages, though a single entry is then used. The order
    // follows Page, and the bounds test above covers an item number that one of the other tables
    // is too short for.
    const unsigned reads[] = {item_read(sensed_items_read), item_read(test_functions_read),
                              item_read(continuous_items_read)};
    return (reads[static_cast<int>(page)] & setting->second) != 0;
}

// "density, mean, spread, d1 and d2": the words --derived takes.
QString derived_words(const char* last_separator) {
    QStringList words;
    for (const montecarlo::DerivedFunction& f : montecarlo::derived_functions)
        words << f.option;
    // The last word is taken off so that it can be joined by a separator of the caller's choice.
    // The table of functions must hold at least one entry for this.
    const QString last = words.takeLast();
    return words.join(", ") + last_separator + last;
}

// "1-300 (discrete), 1-100 (monte-carlo), 1-250 (continuous)": the values an
// option takes on each page it goes with.
QString ranges_text(const char* option) {
    // Asks option_range() page by page and leaves out a page the option does not go with, so the
    // help follows the limits that whole() checks. A lower limit of INT_MIN stands for no limit
    // and is put in words.
    QStringList ranges;
    for (int p = 0; p < 3; ++p)
        if (const std::optional<OptionRange> r = option_range(option, static_cast<Page>(p)))
            ranges << QString("%1 (%2)").arg(r->low == INT_MIN
                                                 ? QString("any whole number")
                                                 : QString("%1-%2").arg(r->low).arg(r->high),
                                             page_names[p]);
    return ranges.join(", ");
}

// The options every Qt program takes, left for QApplication: -platform and
// the like, single dash and whole word.
void add_qt_options(QCommandLineParser& parser) {
    // Declared so that the parser does not refuse them as unknown, and hidden from the help. This
    // group takes a value and the one below does not: a name in the wrong group would either
    // swallow the next word or leave its value to be taken for FILE.
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "display", "geometry", "style", "stylesheet", "session"}) {
        QCommandLineOption qt(name, "Qt's own", "value");
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption qt(name, "Qt's own");
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
}

// Reads the options of --render one by one; the first that cannot be used
// leaves its message in `error`.
class RenderReader {
  public:
    // Keeps references to the parser, the request and the error, so all three must outlive the
    // reader. What it reads goes straight into the caller's request.
    RenderReader(const QCommandLineParser& parser, RenderRequest& request, QString& error)
        : parser_(parser), request_(request), error_(error) {}

    bool set(const char* name) const { return parser_.isSet(name); }
    QString value(const char* name) const { return parser_.value(name); }

    void page() {
        if (!set("page")) return;
        const QString name = value("page");
        // A name in the table sets the page, and the comparison after the loop then holds. An
        // unknown name leaves the page as it was and so differs from that page's name, which is
        // how the failure is noticed.
        for (int p = 0; p < 3; ++p)
            if (name == page_names[p]) request_.page = static_cast<Page>(p);
        if (name != page_names[static_cast<int>(request_.page)])
            fail(QString("--page takes discrete, monte-carlo or continuous, not %1")
                     .arg(quoted(name)));
    }

    // A whole number within the range of the control the option sets on
    // this page, or within `own` where own samples have a control of their own.
    void whole(const char* name, std::optional<int>& target,
               std::optional<OptionRange> own = std::nullopt) {
        // Skips the option once an error stands, since that first message is the one shown. An
        // option not given leaves the target empty, so the request can tell a control that was set
        // from one left as at start.
        if (!set(name) || !error_.isEmpty()) return;
        const std::optional<OptionRange> range = own ? own : option_range(name, request_.page);
        const QString page = page_names[static_cast<int>(request_.page)];
        // No range means that this page has no such control: --distance with monte-carlo ends
        // here, whatever its value.
        if (!range) return fail(QString("--%1 does not go with --page %2").arg(name, page));
        bool whole_number = false;
        // toInt() fails on a fraction, on an empty value and on a number too large for an int, so
        // 1.5 and 99999999999 get the same message as a number out of range.
        const int n = value(name).toInt(&whole_number);
        if (!whole_number || n < range->low || n > range->high)
            return fail(QString("--%1 takes a whole number from %2 to %3 with %4, not %5")
                            .arg(name)
                            .arg(range->low)
                            .arg(range->high)
                            .arg(own ? QString("FILE") : "--page " + page, quoted(value(name))));
        target = n;
    }

    // The target has three states: empty when the option is not given, else true or false. Reading
    // an absent option as false would switch a curve off that the user did not mention.
    void on_off(const char* name, std::optional<bool>& target) {
        if (!set(name) || !error_.isEmpty()) return;
        if (request_.page == Page::monte_carlo)
            return fail(QString("--%1 goes with --page discrete or continuous").arg(name));
        if (value(name) != "on" && value(name) != "off")
            return fail(QString("--%1 takes on or off, not %2").arg(name, quoted(value(name))));
        target = value(name) == "on";
    }

    // The derived functions' words, and cdf, FILE's cumulative distribution.
    void derived(bool file, bool& cdf) {
        if (!set("derived") || !error_.isEmpty()) return;
        if (request_.page != Page::monte_carlo)
            return fail("--derived goes with --page monte-carlo");
        const auto& functions = montecarlo::derived_functions;
        // One flag for a function, in the order of the table. The checks in parse_command_line()
        // read them by index, 0 for density, 3 for d1 and 4 for d2, so a change in the table's
        // order must be carried over there.
        std::array<bool, 5> ticked{};
        for (const QString& name : value("derived").split(',')) {
            // The cumulative distribution is not in the table and gets a flag of its own.
            // "density,d1,cdf" thus sets flags 0 and 3 and cdf, while "cdf" alone stores five
            // false flags, which is not the same as leaving --derived out.
            if (name == "cdf") {
                if (!file)
                    return fail(
                        "--derived cdf goes with a FILE: the cumulative distribution "
                        "is FILE's estimate's");
                cdf = true;
                continue;
            }
            const auto it = std::find_if(functions.begin(), functions.end(),
                                         [&](const auto& f) { return name == f.option; });
            if (it == functions.end())
                return fail(QString("--derived takes a comma-separated list of %1, not %2")
                                .arg(derived_words(", ") + " and cdf", quoted(value("derived"))));
            ticked[static_cast<std::size_t>(it - functions.begin())] = true;
        }
        // Stored after the last word has been accepted, so a list with an unknown word leaves the
        // request's flags empty.
        request_.derived = ticked;
    }

    // What OUT is by its extension: the picture as PNG, or the figure (with
    // --figure, or as SVG or PDF), and the figure's size. A stream whose name
    // names none of them ("-", /dev/stdout, a FIFO) takes PNG.
    void output(bool figure, bool stream) {
        const QString& out = request_.picture;
        // The extension is asked first, so a stream whose name has a known one keeps that format.
        // PNG is the fallback for other streams; an ordinary file with an unknown extension has no
        // format and is refused.
        const std::optional<FigureFormat> format = figure_format(out) ? figure_format(out)
                                                   : stream ? std::optional(FigureFormat::png)
                                                            : std::nullopt;
        if (!format)
            return fail(
                (figure
                     ? QString("--render with --figure takes OUT.svg, OUT.pdf or OUT.png, not %1")
                     : QString("--render takes OUT.png for the picture, OUT.svg or OUT.pdf for "
                               "its figure, not %1"))
                    .arg(quoted(out)));
        // SVG and PDF are figures even without --figure, a PNG is one with it. If request_.figure
        // stays empty the output is the plain picture, and the options for a figure are refused
        // instead of being ignored.
        if (figure || *format != FigureFormat::png) request_.figure = format;
        if (!request_.figure) {
            for (const char* name : figure_options)
                if (set(name)) fail(QString("--%1 goes with --render --figure").arg(name));
            return;
        }
        // Asked by set() and not by an empty value, since --title "" is a wish of its own, a
        // figure without a title, and must not be taken for the default one.
        if (set("title")) request_.words.title = value("title");
        if (set("x-label")) request_.words.x_label = value("x-label");
        if (!set("size")) return;
        // Nine digits a side at most, so that toInt() cannot overflow: 999999999 is below the int
        // limit of 2147483647. Larger numbers fail to match and get the same message as a side out
        // of range.
        static const QRegularExpression pattern("^(\\d{1,9})x(\\d{1,9})$");
        const QRegularExpressionMatch match = pattern.match(value("size"));
        const auto side = [&](int n) { return match.captured(n).toInt(); };
        if (!match.hasMatch() || side(1) < kFigureSideMin || side(1) > kFigureSideMax ||
            side(2) < kFigureSideMin || side(2) > kFigureSideMax)
            return fail(QString("--size takes WxH, two whole numbers from %1 to %2 such as "
                                "1280x800, not %3")
                            .arg(kFigureSideMin)
                            .arg(kFigureSideMax)
                            .arg(quoted(value("size"))));
        request_.size = QSize(side(1), side(2));
        if (*figure_format(request_.picture) != FigureFormat::png) return;
        if (const std::optional<QString> beyond = png_beyond_memory(*request_.size))
            fail(QString("--size %1: %2").arg(value("size"), *beyond));
    }

    // The first message stays; an empty one is no failure.
    void fail(const QString& message) {
        // Checks may follow one another without testing the error in between. Their order
        // therefore decides which message the user sees when several things are wrong.
        if (error_.isEmpty()) error_ = message;
    }

  private:
    const QCommandLineParser& parser_;
    RenderRequest& request_;
    QString& error_;
};

// --bandwidth RULE|VALUE into the options FILE is opened with; why it
// cannot be used, or nothing.
QString bandwidth_option(const QCommandLineParser& parser, bool no_file, SamplesOptions& samples) {
    if (no_file) return "--bandwidth goes with a FILE";
    // Refused here because the two set the spread in different ways, one by a rule or a value in
    // the file's units and the other by a step of the slider.
    if (parser.isSet("spread")) return "--bandwidth and --spread both set the spread: give one";
    // A value is used as it stands; whether it lies within the spreads this
    // file's values allow is seen once they are read.
    const QString text = parser.value("bandwidth");
    // A rule's word is tried before a number, and one of the two fields is set: "sj" goes into
    // spread_rule, "0.5" into spread_value.
    if (const auto rule = bandwidth::rule_of_key(text.toStdString())) {
        samples.spread_rule = rule;
        return {};
    }
    const std::optional<double> value = number_text::parse(text.trimmed().toStdString());
    // Zero and negative numbers are refused, as a Gaussian needs a positive spread; an infinite
    // one is refused by isfinite().
    if (!value || !std::isfinite(*value) || !(*value > 0))
        return QString(
                   "--bandwidth takes scott, silverman, sj, isj, lscv or a positive number "
                   "in FILE's units, not %1")
            .arg(quoted(text));
    samples.spread_value = value;
    return {};
}

// --overlay and --bins into what FILE's figure adds; why they cannot be
// used, or nothing. The kernels' limit on samples is seen once FILE is read.
QString overlay_options(const QCommandLineParser& parser, bool no_file,
                        FigureAdditions& additions) {
    if (parser.isSet("overlay")) {
        if (no_file) return "--overlay goes with a FILE";
        const QString overlay = parser.value("overlay");
        if (overlay == "histogram")
            additions.overlay = FigureAdditions::Overlay::histogram;
        else if (overlay == "kernels")
            additions.overlay = FigureAdditions::Overlay::kernels;
        else
            return QString("--overlay takes histogram or kernels, not %1").arg(quoted(overlay));
    }
    if (!parser.isSet("bins")) return {};
    // Catches --bins with --overlay kernels as well as --bins alone. The --bins of a sketch does
    // not come this way, since parse_command_line() returns from the sketch commands before it
    // calls this.
    if (additions.overlay != FigureAdditions::Overlay::histogram)
        return "--bins goes with --overlay histogram";
    bool whole_number = false;
    const int n = parser.value("bins").toInt(&whole_number);
    if (!whole_number || n < 1 || n > estimate::kMostBins)
        return QString("--bins takes a whole number from 1 to %1, not %2")
            .arg(estimate::kMostBins)
            .arg(quoted(parser.value("bins")));
    additions.bins = n;
    return {};
}

// --bins N of a sketch: a power of two from 2^10 to 2^20, 2^16 without it.
QString sketch_bins(const QCommandLineParser& parser, std::int64_t& bins) {
    // The default is stored first, so a caller may hand over a request whose bins are still 0 and
    // gets a usable number when --bins is not given.
    bins = sketch::default_bins;
    if (!parser.isSet("bins")) return {};
    bool whole_number = false;
    const qlonglong n = parser.value("bins").toLongLong(&whole_number);
    // Tests the conversion first, since toLongLong() gives 0 for text that is no number. 4096 is
    // accepted; 5000 lies in the range but is no power of two.
    if (whole_number && sketch::valid_bins(n)) {
        bins = n;
        return {};
    }
    return QString("--bins of a sketch takes a power of two from %1 to %2, not %3")
        .arg(sketch::fewest_bins)
        .arg(sketch::most_bins)
        .arg(quoted(parser.value("bins")));
}

// --weights NAME|N or --counts NAME|N into the samples' options; why they
// cannot be used, or nothing.
QString weighing_option(const QCommandLineParser& parser, SamplesOptions& samples) {
    if (parser.isSet("weights") && parser.isSet("counts"))
        return "--weights and --counts are two ways to weigh the values: give one";
    // After the test above at most one of the two is set, so the second turn of the loop cannot
    // overwrite what the first has stored.
    for (const auto& [name, weighing] : {std::pair{"weights", samples_reader::Weighing::weights},
                                         std::pair{"counts", samples_reader::Weighing::counts}}) {
        if (!parser.isSet(name)) continue;
        // Kept as text: whether it names a header or counts a column cannot be settled before the
        // file is read.
        const std::string column = parser.value(name).toStdString();
        if (column.empty())
            return QString("--%1 takes a column's name or number, not \"\"").arg(name);
        samples.weighing = weighing;
        samples.weights_column = column;
    }
    return {};
}

// The options a sketch's command takes; any other is refused, naming it.
QString only_options(const QCommandLineParser& parser, const char* command,
                     std::initializer_list<const char*> allowed) {
    // Works from a list of what is allowed, so an option newly added to the parser is refused by
    // the sketch commands until it is named in their lists. The options are walked as found on the
    // line, and the first that does not belong is the one reported.
    for (const QString& name : parser.optionNames()) {
        const std::string option = name.toStdString();
        if (option != command && std::none_of(allowed.begin(), allowed.end(),
                                              [&](const char* a) { return option == a; }))
            return QString("--%1 does not go with --%2").arg(name, command);
    }
    return {};
}

// --support A:B of a sketch: both ends.
QString sketch_support(const QCommandLineParser& parser,
                       std::optional<std::pair<double, double>>& support) {
    if (!parser.isSet("support")) return {};
    const auto ends = ends_of(parser.value("support"), false);
    if (!ends)
        return QString("--support of a sketch takes A:B, two numbers with A < B, not %1")
            .arg(quoted(parser.value("support")));
    // Both ends are present here: without `open` an empty side is not skipped in ends_of(), so it
    // either parses to a number or makes the whole text fail.
    support = std::pair{*ends->from, *ends->to};
    return {};
}

// --write-sketch OUT FILE and --sketch-sql DIALECT into the line; why they
// cannot be used, or nothing.
QString sketch_commands(const QCommandLineParser& parser, const QStringList& files,
                        CommandLine& line) {
    // The caller has made sure that exactly one of the two commands is given, so whatever is not
    // --write-sketch below this block is --sketch-sql.
    if (parser.isSet("write-sketch")) {
        if (QString why = only_options(parser, "write-sketch",
                                       {"support", "bins", "column", "decimal-comma"});
            !why.isEmpty())
            return why;
        if (files.size() != 1) return "--write-sketch OUT needs the FILE it sketches";
        // The 0 for the bins holds until sketch_bins() below puts in the number given or the
        // default.
        SketchRequest request{parser.value("write-sketch"), 0};
        if (request.out.isEmpty()) return "--write-sketch takes a file name, not \"\"";
        if (QString why = sketch_bins(parser, request.bins); !why.isEmpty()) return why;
        std::optional<std::pair<double, double>> support;
        if (QString why = sketch_support(parser, support); !why.isEmpty()) return why;
        // Stored before the comparison of the files below. If that fails, the line is left partly
        // filled, but it comes with a message that the caller returns as the usage error.
        if (support) line.samples.from = support->first, line.samples.to = support->second;
        const NamedFile out = output_named("--write-sketch", request.out);
        const NamedFile file{"FILE", files[0],
                             output_target::identity_of(QFile::encodeName(files[0]).toStdString())};
        // The sketch is made from FILE, so writing it over FILE would lose the samples. The
        // comparison is by the identity of the files, not by the names typed.
        if (QString why = same_file(out, file); !why.isEmpty()) return why;
        line.file = files[0];
        line.samples.named_column = parser.value("column").toStdString();
        line.samples.decimal_comma = parser.isSet("decimal-comma");
        line.write_sketch = request;
        return {};
    }
    if (QString why = only_options(parser, "sketch-sql", {"table", "column", "support", "bins"});
        !why.isEmpty())
        return why;
    if (!files.isEmpty()) return "--sketch-sql reads no FILE: the table lies in the engine";
    SketchSqlRequest request;
    request.dialect = parser.value("sketch-sql").toStdString();
    if (!sketch_sql::known(request.dialect))
        return QString("--sketch-sql takes postgresql, duckdb, spark or bigquery, not %1")
            .arg(quoted(parser.value("sketch-sql")));
    // --column is allowed with both commands but differs in meaning: here it names a column in the
    // engine's table, with --write-sketch it picks one of FILE's.
    if (!parser.isSet("table") || !parser.isSet("column"))
        return "--sketch-sql needs --table T and --column C";
    request.table = parser.value("table").toStdString();
    request.column = parser.value("column").toStdString();
    if (request.table.empty() || request.column.empty())
        return "--table and --column take a name, not \"\"";
    // Bins and support are read by the same helpers as for --write-sketch, so both ways to a
    // sketch accept the same values. Without --support the request's support stays empty.
    if (QString why = sketch_bins(parser, request.bins); !why.isEmpty()) return why;
    if (QString why = sketch_support(parser, request.support); !why.isEmpty()) return why;
    line.sketch_sql = request;
    return {};
}

// The options whose value may be left out: --bands alone is pointwise,
// --sizer alone of the slope. A QCommandLineParser option takes a value
// always, so the one left out is put in.
QStringList with_default_values(QStringList arguments) {
    // The first word of a list is the one put in when none is given; the list as a whole says
    // which next words count as a value.
    const std::pair<QString, QStringList> defaults[] = {{"bands", {"pointwise", "simultaneous"}},
                                                        {"sizer", {"slope", "curvature"}}};
    for (int i = 0; i < arguments.size(); ++i) {
        // Words after -- are positional, so a FILE that is itself named --bands must not have a
        // value put in behind it.
        if (arguments[i] == "--") break;
        for (const auto& [name, values] : defaults)
            if (arguments[i] == "--" + name || arguments[i] == "-" + name) {
                // The next word is the option's value if it is in the list, else it belongs to
                // something else: "--bands a.csv" becomes "--bands pointwise a.csv", which keeps
                // the file from being swallowed, and "--bands simultaneous a.csv" stays as it is.
                // At the end of the line there is no next word, and the default is appended.
                const bool given = i + 1 < arguments.size() && values.contains(arguments[i + 1]);
                if (!given) arguments.insert(i + 1, values.front());
            }
    }
    return arguments;
}

// A whole number from low to high, or why not.
QString whole_in(const QCommandLineParser& parser, const char* name, long long low, long long high,
                 long long& target) {
    // Works in long long so that one helper serves limits of different sizes. Callers narrow the
    // result to int after the range test, within the limits they passed; on a refusal the target
    // keeps its old value.
    bool whole_number = false;
    const long long n = parser.value(name).toLongLong(&whole_number);
    if (!whole_number || n < low || n > high)
        return QString("--%1 takes a whole number from %2 to %3, not %4")
            .arg(name)
            .arg(low)
            .arg(high)
            .arg(quoted(parser.value(name)));
    target = n;
    return {};
}

// --bands, --level, --resamples, --random-start, --sizer, --sizer-spreads, --modes
// and --mode-test into what FILE's figure adds; why they cannot be used, or
// nothing.
QString study_options(const QCommandLineParser& parser, bool no_file, FigureAdditions& additions) {
    for (const char* name : {"bands", "sizer", "modes", "mode-test"})
        if (no_file && parser.isSet(name))
            return QString("--%1 goes with a FILE: it is worked out from own samples").arg(name);
    using Bands = FigureAdditions::Bands;
    // with_default_values() has put in the word where the option stood alone, so a bare --bands
    // reads as pointwise here. Bands and sizer are settled first because the tests of --level,
    // --resamples and --sizer-spreads depend on them.
    if (parser.isSet("bands"))
        additions.bands =
            parser.value("bands") == "simultaneous" ? Bands::simultaneous : Bands::pointwise;
    if (parser.isSet("sizer"))
        additions.sizer = parser.value("sizer") == "curvature" ? estimate::SizerOf::curvature
                                                               : estimate::SizerOf::slope;
    additions.modes = parser.isSet("modes");
    if (parser.isSet("level")) {
        if (additions.bands == Bands::none && !additions.sizer)
            return "--level goes with --bands or --sizer";
        const std::optional<double> level = number_text::parse(parser.value("level").toStdString());
        // Both ends are excluded, so 0 and 1 are refused and 0.95 passes. Negating the whole
        // condition refuses a NaN as well, for which both comparisons are false.
        if (!level || !(*level > 0 && *level < 1))
            return QString(
                       "--level takes a number between 0 and 1, both left out, such as "
                       "0.95, not %1")
                .arg(quoted(parser.value("level")));
        additions.level = *level;
    }
    // Shared by the whole_in() calls below and read only after one that succeeded, so a value from
    // an earlier option is not carried into the next.
    long long n = 0;
    if (parser.isSet("mode-test")) {
        if (QString why = whole_in(parser, "mode-test", 1, estimate::most_critical_modes, n);
            !why.isEmpty())
            return why;
        additions.mode_test = static_cast<int>(n);
    }
    // Two studies draw resamples, the simultaneous band and the mode test, and either makes the
    // two options below meaningful. Pointwise bands do not, so --bands with --resamples alone is
    // refused. The mode test has to be read before this line.
    const bool resampled = additions.bands == Bands::simultaneous || additions.mode_test;
    for (const char* name : {"resamples", "random-start"})
        if (parser.isSet(name) && !resampled)
            return QString("--%1 goes with --bands simultaneous or --mode-test").arg(name);
    if (parser.isSet("resamples")) {
        if (QString why = whole_in(parser, "resamples", estimate::fewest_resamples,
                                   estimate::most_resamples, n);
            !why.isEmpty())
            return why;
        additions.resamples = static_cast<int>(n);
    }
    if (parser.isSet("random-start")) {
        bool whole_number = false;
        // Parsed apart from whole_in() because its long long could not hold the upper half of the
        // range: the largest number taken is 18446744073709551615. The conversion writes into the
        // additions even if it fails, but the message returned then ends the parse.
        additions.random_start = parser.value("random-start").toULongLong(&whole_number);
        if (!whole_number)
            return QString("--random-start takes a whole number from 0 to %1, not %2")
                .arg(std::numeric_limits<std::uint64_t>::max())
                .arg(quoted(parser.value("random-start")));
    }
    if (parser.isSet("sizer-spreads")) {
        if (!additions.sizer) return "--sizer-spreads goes with --sizer";
        if (QString why = whole_in(parser, "sizer-spreads", 1, kMostSizerSpreads, n);
            !why.isEmpty())
            return why;
        additions.sizer_spreads = static_cast<int>(n);
    }
    return {};
}

}  // namespace

// The single source of the limits for whole() and for the ranges printed in the help, so the two
// agree. Nothing is returned where the page has no control for the option, which callers take as
// "does not go with this page".
std::optional<OptionRange> option_range(const QString& option, Page page) {
    using namespace page_controls;
    const int p = static_cast<int>(page);
    // In the order of Page, as is the list of spreads below, since both are indexed by its value.
    const int items[] = {static_cast<int>(sensed_items.size()),
                         static_cast<int>(test_functions.size()),
                         static_cast<int>(continuous_items.size())};
    const ControlRange spreads[] = {discrete_spread, monte_carlo_spread, continuous_spread};
    const auto of = [](const ControlRange& r) { return OptionRange{r.low, r.high}; };
    // Items are numbered from 0, so a page with 12 of them takes 0 to 11.
    if (option == "item") return OptionRange{0, items[p] - 1};
    if (option == "spread") return of(spreads[p]);
    if (option == "distance" && page == Page::discrete) return of(samples_distance);
    if (option == "count" && page == Page::discrete) return of(stops_count);
    if (option == "count" && page == Page::monte_carlo) return of(samples_count);
    return std::nullopt;
}

// Returns a line to act on or a usage error, never both meant at once: after a failure the line
// may be partly filled, so a caller must look at usage_error first. --help and --version do not
// return at all but end the process from within.
ParsedCommandLine parse_command_line(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A workbench for densities sensed through a Gaussian of adjustable spread.\n\n"
        "With --render, draws one picture without a window and exits: the page's controls "
        "are set as the options give them, the others stay as at start, and the page's "
        "action is pressed. Exit status: 0 done, 1 the action or a write failed, 2 a "
        "usage error.\n\n"
        "FILE's curves are its kernel estimate at the spread chosen, in its units: against the "
        "direct sum over all its samples with no cut-off, for up to 1e8 samples and any spread "
        "from 1e-6 of their range to 10 times it, the density and its derivatives lie within "
        "1e-10 of their largest magnitude over the points given, the running mean within 1e-8 "
        "spreads and the running spread within 1e-8 squared spreads wherever the samples in "
        "reach weigh at least one sample at its peak (elsewhere they are left out).");
    parser.addHelpOption();
    parser.addVersionOption();
    // An entry with a third text takes a value, and that text is the value's name in the help;
    // without it the option is a plain switch and the word after it would be read as FILE. Limits
    // put in from constants follow the checks by themselves, while those written out in a text,
    // such as 1024 to 1048576 for a sketch, have to be kept in step by hand.
    parser.addOptions({
        {"live", "Start with live redraw on: the picture follows the controls as they move."},
        {"figure",
         "Show the figure of the drawing, with axes in the data's units, in place of the "
         "picture; in the window for this start only. Its curves are drawn in colours that a "
         "greyscale printer and colour-blind readers tell apart, the density black."},
        {"column", "The column of FILE to take: its name in the header, or its number from 1.",
         "NAME|N"},
        {"weights",
         "The column of FILE (a name or a number from 1) that weighs each row's value: "
         "non-negative numbers; a row whose weight is missing counts as missing, a zero weight "
         "leaves its value out. The estimate does not take weights yet: they are read and "
         "checked, then refused.",
         "NAME|N"},
        {"counts",
         "The column of FILE (a name or a number from 1) that says how many times each row's "
         "value stands, as a GROUP BY writes it: non-negative whole numbers, adding up to at "
         "most 1e8. Every curve, rule and band is then that of the values repeated; a row whose "
         "count is missing counts as missing, a count of 0 leaves its value out.",
         "NAME|N"},
        {"support",
         "Bounds the samples of FILE cannot lie beyond, in FILE's units: A:B both (A < B), A: "
         "a lower bound alone, :B an upper one; they must hold every value. Without it the "
         "density has no boundary: the plain kernel sum, drawn 3 spreads beyond the values.",
         "A:B|A:|:B"},
        {"boundary",
         "With --support: how the density meets a bound: reflect (the default: each sample "
         "counts again as its mirror image there), renormalize (divided by the kernel's mass "
         "inside the support) or linear (the linear boundary kernel, drawn as 0 where "
         "negative).",
         "reflect|renormalize|linear"},
        {"range",
         "Where FILE's curves are drawn and given, in FILE's units (A < B): the picture, the "
         "figure and the data. Default: from 3 spreads below the smallest value, or the lower "
         "bound, to 3 above the largest, or the upper bound.",
         "A:B"},
        {"decimal-comma",
         "The numbers of FILE have a comma as decimal sign (1,5), and no comma separates cells."},
        {"bandwidth",
         "The spread of FILE's samples: the bandwidth by a rule, scott, silverman, sj "
         "(Sheather–Jones), isj (improved Sheather–Jones) or lscv (least-squares "
         "cross-validation), or a positive VALUE in the file's units (ln units with --log), "
         "each used exactly; a VALUE from 1e-6 of the values' range to 10 times it, a rule's "
         "value whatever it is. With --render, one line then says it on standard "
         "output (on standard error where a file written goes there): spread S (RULE H), S "
         "the spread used and H the rule's value.",
         "RULE|VALUE"},
        {"log",
         "Take the natural logarithms of FILE's values, which must all be positive; --support "
         "stays in FILE's units. The figure's x-axis is then logarithmic, labelled at powers of "
         "ten, 10⁰, 10¹, …, with 2 and 5 times them between where they fit."},
        {"render",
         "Draw one picture without a window and write it to OUT: OUT.png the picture, OUT.svg or "
         "OUT.pdf its figure; with --figure, OUT.png the figure too. - writes the PNG to "
         "standard output, and so does a device or FIFO whose name ends in none of these. A "
         "file is written where its links lead, and replaced only once whole; a device or "
         "FIFO is written into, never replaced.",
         "OUT"},
        {"size",
         QString("With --render OUT.svg or OUT.pdf, or --figure: the figure's width and height, "
                 "from %1 to %2 each, in points for SVG and PDF (default %3x%4), in pixels for "
                 "PNG (default %5x%6).")
             .arg(kFigureSideMin)
             .arg(kFigureSideMax)
             .arg(default_figure_size(FigureFormat::pdf).width())
             .arg(default_figure_size(FigureFormat::pdf).height())
             .arg(default_figure_size(FigureFormat::png).width())
             .arg(default_figure_size(FigureFormat::png).height()),
         "WxH"},
        {"title",
         "With --render OUT.svg or OUT.pdf, or --figure: the figure's title, in place of what "
         "it shows (the file and column or the page and item, n, missing and the spread); \"\" "
         "for none.",
         "TEXT"},
        {"x-label",
         "With --render OUT.svg or OUT.pdf, or --figure: the title of the figure's x-axis, in "
         "place of the column's name and unit (the page's coordinates for a page's picture).",
         "TEXT"},
        {"data",
         "With --render: also write the picture's curves to OUT.csv as CSV, - to standard "
         "output; FILE's curves are evaluated anew at --points N over the range they are "
         "drawn over.",
         "OUT.csv"},
        {"points",
         QString("With --render --data and FILE: the number of evenly spaced points the data "
                 "gives the curves at, from 2 to %1 (default: one per picture column, %2).")
             .arg(kMostDataPoints)
             .arg(532),
         "N"},
        {"page", "With --render: discrete, monte-carlo (the default) or continuous.", "P"},
        {"item",
         "With --render: the page's item, as numbered in the window: " + ranges_text("item") + ".",
         "N"},
        {"spread",
         "With --render: the spread's slider position: " + ranges_text("spread") +
             ". With FILE, a step of its spread's slider, 0-" +
             QString::number(page_controls::own_spread.high) +
             ", each about 2 % wider than the last from 1e-6 of the values' range to 10 times "
             "it; --bandwidth sets the spread exactly.",
         "P"},
        {"distance", "With --render: the samples distance: " + ranges_text("distance") + ".", "P"},
        {"count", "With --render: the number of samples: " + ranges_text("count") + ".", "N"},
        {"exact", "With --render, discrete or continuous: the exact curve, on or off.", "on|off"},
        {"sense", "With --render, discrete or continuous: the sensed curve, on or off.", "on|off"},
        {"derived",
         "With --render --page monte-carlo: after the run (or FILE), display these derived "
         "functions instead: a comma-separated list of " +
             derived_words(", ") +
             "; with FILE also cdf, its estimate's cumulative distribution (at any boundary: "
             "renormalized or linear, the density drawn over its whole integral), a panel of "
             "the figure from 0 to 1 with the quartiles and median marked, and a column cdf "
             "of --data. Without it, FILE's density is displayed.",
         "LIST"},
        {"overlay",
         "FILE's figure draws this beneath the density: histogram, the samples' histogram "
         "scaled as a density; kernels, each sample's own kernel, 1/n of a Gaussian of the "
         "spread, which add up to the density (up to " +
             QString::number(estimate::kMostKernels) +
             " samples; at a bound, each one's term of the density drawn). In the window, for this "
             "start only.",
         "histogram|kernels"},
        {"bins",
         QString("With --overlay histogram: the number of bins, from 1 to %1 (default: the "
                 "Freedman–Diaconis rule, as numpy's bins='fd'). With --write-sketch or "
                 "--sketch-sql: the sketch's bins, a power of two from %2 to %3 (default %4).")
             .arg(estimate::kMostBins)
             .arg(sketch::fewest_bins)
             .arg(sketch::most_bins)
             .arg(sketch::default_bins),
         "N"},
        {"write-sketch",
         "Write FILE's sketch to OUT.csv and exit: the moments of its values in equal bins of a "
         "support, sum e^1 .. e^8 of each value's offset e from its bin's centre in bin widths, "
         "from which FILE's curves are drawn at any spread of at least 4 bins. Its support is "
         "--support A:B, or else the values' smallest and largest each at the centre of an end "
         "bin; its bins --bins N, a power of two from 1024 to 1048576 (default 65536). Sketches "
         "of one support and bins merge by laying their files end to end (cat a.csv b.csv). A "
         "sketch opens wherever FILE does.",
         "OUT.csv"},
        {"sketch-sql",
         "Print the one SQL statement that computes the sketch of --column C of --table T where "
         "the table lies, in postgresql, duckdb, spark or bigquery, and exit; its result saved as "
         "CSV (in psql: \\copy (STATEMENT) to 'f.csv' csv) is a sketch. Without --support the "
         "statement finds the smallest and largest value itself.",
         "DIALECT"},
        {"table", "With --sketch-sql: the table, as the engine names it.", "T"},
        {"bands",
         "FILE's figure draws a band behind the density and each derivative shown, f ± z se "
         "(z of --level, se the standard error of the samples' kernels), and --data gives "
         "NAME_lower and NAME_upper beside each such curve NAME; none where fewer than 5 "
         "samples are in reach. A band is of E f at the spread (the smoothed density), not "
         "of the density itself. simultaneous: the density's band holds over the whole range "
         "shown at once, f ± q se, q from --resamples bootstrap resamples (pointwise alone "
         "is the default).",
         "pointwise|simultaneous"},
        {"level", "With --bands or --sizer: the level, between 0 and 1 (default 0.95).", "L"},
        {"resamples",
         QString("With --bands simultaneous or --mode-test: the bootstrap resamples, from %1 to "
                 "%2 (default %3).")
             .arg(estimate::fewest_resamples)
             .arg(estimate::most_resamples)
             .arg(estimate::default_resamples),
         "B"},
        {"random-start",
         "With --bands simultaneous or --mode-test: where the resamples' random numbers start, "
         "a whole number (default 0); the same number gives the same resamples.",
         "N"},
        {"sizer",
         "FILE's figure draws its SiZer map under the density: at each of --sizer-spreads "
         "spreads (rows, on a log axis, the spread shown marked) and each x (columns), "
         "whether the slope is significantly increasing (blue), decreasing (red), neither "
         "(flat, purple) or too few samples are in reach (sparse, grey), at --level; "
         "curvature: the same of the second derivative, convex or concave. The critical "
         "spreads of 1 to 5 modes are white marks at its sides.",
         "slope|curvature"},
        {"sizer-spreads",
         QString("With --sizer: the map's rows, from 1 to %1 spreads evenly spaced in log from "
                 "two grid steps to the values' range (default %2).")
             .arg(kMostSizerSpreads)
             .arg(estimate::default_sizer_spreads),
         "K"},
        {"sizer-data",
         "With --render and --sizer: also write the map to OUT.csv as CSV, a row a cell: "
         "spread,value,slope,slope_se,ess,class (curvature,curvature_se with --sizer "
         "curvature); - to standard output.",
         "OUT.csv"},
        {"modes",
         "FILE's figure marks the modes of the density shown (and lighter its antimodes); with "
         "--render one line gives them, modes at A, B (2), and one each the critical spreads "
         "above which the density never has more than k modes, critical spread for 1 mode: H, "
         "for k = 1 to 5, on standard output."},
        {"mode-test",
         "The smoothed bootstrap test of at most K modes (K from 1 to 5, Silverman's), with "
         "--resamples: with --render one line on standard output, modes test: at most K modes, "
         "p = P (B resamples), also in the figure's note.",
         "K"},
    });
    // Needed before parse(), which reports an undeclared option as an error.
    add_qt_options(parser);
    // Reads -render as --render and not as a row of one-letter options; Qt's own words such as
    // -platform come with a single dash. with_default_values() accepts both spellings to match.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addPositionalArgument(
        "FILE",
        "Samples to open on the Monte Carlo page: one number per line, or a table as CSV "
        "writes it; gzip-compressed too. With --render, also a sketch (--write-sketch), known "
        "by its first line.",
        "[FILE]");

    ParsedCommandLine parsed;
    // Refers into the result, so a message assigned to error is already in place when parsed is
    // returned.
    QString& error = parsed.usage_error;
    // parse() reports a failure and returns, where process() would print it and exit; the caller
    // thus decides how a usage error ends the program. In exchange, --help and --version have to
    // be handled here.
    if (!parser.parse(with_default_values(arguments))) {
        error = parser.errorText();
        return parsed;
    }
    // Prints and exits, as does the next line. Both come before the checks below, so --help works
    // on a line that those would refuse.
    if (parser.isSet("help")) parser.showHelp(0);
    if (parser.isSet("version")) parser.showVersion();
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        error = "one FILE at most, not " + QString::number(files.size());
        return parsed;
    }
    // The sketch commands return from this block in success and in failure, so nothing below
    // applies to them. Options that mean something else there, such as --bins and --column, are
    // free to be checked differently.
    if (parser.isSet("write-sketch") || parser.isSet("sketch-sql")) {
        if (parser.isSet("write-sketch") && parser.isSet("sketch-sql"))
            error = "--write-sketch and --sketch-sql are two commands: give one";
        else
            error = sketch_commands(parser, files, parsed.line);
        return parsed;
    }
    if (parser.isSet("table")) {
        error = "--table goes with --sketch-sql";
        return parsed;
    }
    // Without a FILE these would have no effect, so they are refused here, before their values are
    // looked at.
    for (const char* name : {"column", "weights", "counts", "support", "boundary", "range"})
        if (files.isEmpty() && parser.isSet(name)) {
            error = QString("--%1 goes with a FILE").arg(name);
            return parsed;
        }
    if (files.isEmpty() && parser.isSet("decimal-comma")) {
        error = "--decimal-comma goes with a FILE";
        return parsed;
    }
    if (files.isEmpty() && parser.isSet("log")) {
        error = "--log goes with a FILE";
        return parsed;
    }
    // Set before --support and --range are read, because the tests of both ask whether the values
    // are taken as logarithms.
    parsed.line.samples.logarithmic = parser.isSet("log");
    parsed.line.samples.decimal_comma = parser.isSet("decimal-comma");
    if (!files.isEmpty()) parsed.line.file = files[0];
    parsed.line.live = parser.isSet("live");
    parsed.line.figure = parser.isSet("figure");
    if (parser.isSet("column"))
        parsed.line.samples.named_column = parser.value("column").toStdString();
    error = weighing_option(parser, parsed.line.samples);
    if (!error.isEmpty()) return parsed;
    if (parser.isSet("support")) {
        // One end may be left out here, unlike for a sketch: "0:" bounds the samples from below
        // and leaves `to` empty.
        const auto ends = ends_of(parser.value("support"), true);
        if (!ends) {
            error = QString(
                        "--support takes A:B with A < B, A: or :B, numbers such as 0:10 or "
                        "0:, not %1")
                        .arg(quoted(parser.value("support")));
            return parsed;
        }
        parsed.line.samples.from = ends->from;
        parsed.line.samples.to = ends->to;
    }
    // The lower bound is given in FILE's units and must have a logarithm: with --log, 0:10 is
    // refused and 0.1:10 passes. Where the lower end is left out there is nothing to test here.
    if (parsed.line.samples.logarithmic && parsed.line.samples.from &&
        !(*parsed.line.samples.from > 0)) {
        error = QString("--support with --log begins above 0, in FILE's units, not %1")
                    .arg(quoted(parser.value("support")));
        return parsed;
    }
    if (parser.isSet("boundary")) {
        const std::optional<estimate::BoundaryMethod> method =
            estimate::method_of_key(parser.value("boundary").toStdString());
        if (!method) {
            error = QString("--boundary takes reflect, renormalize or linear, not %1")
                        .arg(quoted(parser.value("boundary")));
            return parsed;
        }
        if (!parser.isSet("support")) {
            error = "--boundary goes with --support: without a bound there is no boundary";
            return parsed;
        }
        parsed.line.samples.boundary = *method;
    }
    if (parser.isSet("range")) {
        const auto ends = ends_of(parser.value("range"), false);
        const bool logarithmic = parsed.line.samples.logarithmic;
        // A range needs both ends. With --log it is enough to test the lower one, since the upper
        // lies above it.
        if (!ends || (logarithmic && !(*ends->from > 0))) {
            // Both places are filled by one arg() call, so a %1 or %2 in the text the user typed
            // is printed as typed and not taken for a place to fill.
            error = QString("--range takes A:B, two numbers with A < B such as 0:10%1, not %2")
                        .arg(logarithmic ? ", A above 0 with --log" : "",
                             quoted(parser.value("range")));
            return parsed;
        }
        parsed.line.samples.range = std::pair{*ends->from, *ends->to};
    }

    if (parser.isSet("bandwidth")) {
        error = bandwidth_option(parser, files.isEmpty(), parsed.line.samples);
        if (!error.isEmpty()) return parsed;
    }
    // What the figure adds is read before the branch for --render, since the window shows some of
    // it too. Whether it has an output to appear in depends on the request, and is tested near the
    // end.
    error = overlay_options(parser, files.isEmpty(), parsed.line.additions);
    if (!error.isEmpty()) return parsed;
    error = study_options(parser, files.isEmpty(), parsed.line.additions);
    if (!error.isEmpty()) return parsed;

    // Without --render the line is meant for the window and is complete here. Options that shape a
    // written picture are refused, so that the user does not take them to have worked.
    if (!parser.isSet("render")) {
        for (const char* name :
             {"data", "page", "item", "spread", "distance", "count", "exact", "sense", "derived",
              "size", "title", "x-label", "points", "sizer-data"})
            if (parser.isSet(name)) {
                error = QString("--%1 goes with --render").arg(name);
                return parsed;
            }
        return parsed;
    }
    if (parsed.line.live) {
        error = "--live goes with the window, not with --render";
        return parsed;
    }
    RenderRequest request;
    request.picture = parser.value("render");
    // Stays empty when not given, as sizer_data does below; output_named() and the later checks
    // read that as an output not asked for.
    if (parser.isSet("data")) request.data = parser.value("data");
    if (parser.isSet("sizer-data")) request.sizer_data = parser.value("sizer-data");
    for (const char* name : {"render", "data", "sizer-data"})
        if (parser.isSet(name) && parser.value(name).isEmpty()) {
            error = QString("--%1 takes a file name, not \"\"").arg(name);
            return parsed;
        }
    RenderReader read(parser, request, error);
    // Checked before anything is read or written, and before the rest: an
    // output over the samples or over the other output would lose them.
    const NamedFile picture = output_named("--render", request.picture),
                    data = output_named("--data", request.data),
                    sizer_data = output_named("--sizer-data", request.sizer_data);
    // Without a FILE the path and the identity are both empty, so the comparisons below find no
    // match with it and need no case of their own.
    const NamedFile file{"FILE", parsed.line.file.value_or(QString()),
                         parsed.line.file ? output_target::identity_of(
                                                QFile::encodeName(*parsed.line.file).toStdString())
                                          : std::nullopt};
    // The three outputs against FILE and against one another, six pairs. same_file() gives an
    // empty text for a pair that differs, which fail() passes over, and the first pair that
    // matches supplies the message.
    for (const auto& [output, other] : {std::pair{picture, file},
                                        {data, file},
                                        {picture, data},
                                        {sizer_data, file},
                                        {sizer_data, picture},
                                        {sizer_data, data}})
        read.fail(same_file(output, other));
    // Settles request.figure, which the checks on overlay, sizer, bands and cdf below rely on.
    read.output(parsed.line.figure, picture.stream);
    // Has to come before whole(), on_off() and derived(), which judge their option by
    // request.page. Read after them, "--page discrete --distance 5" would be measured against the
    // default page.
    read.page();
    read.whole("item", request.item);
    // Own samples' spread has a slider of its own.
    read.whole("spread", request.spread,
               parsed.line.file ? std::optional(OptionRange{page_controls::own_spread.low,
                                                            page_controls::own_spread.high})
                                : std::nullopt);
    // Not read by whole(), as the number of points belongs to no control of a page. It needs both
    // a FILE, whose curves can be evaluated anew, and --data, which receives them.
    if (parser.isSet("points")) {
        bool whole_number = false;
        const int n = parser.value("points").toInt(&whole_number);
        if (!parsed.line.file || !request.data)
            read.fail("--points goes with --render --data and a FILE");
        else if (!whole_number || n < 2 || n > kMostDataPoints)
            read.fail(QString("--points takes a whole number from 2 to %1, not %2")
                          .arg(kMostDataPoints)
                          .arg(quoted(parser.value("points"))));
        else
            request.points = n;
    }
    read.whole("distance", request.distance);
    read.whole("count", request.count);
    read.on_off("exact", request.exact);
    read.on_off("sense", request.sense);
    // Fills two places: the flags in the request, and cdf in the line's additions, which is tested
    // further down.
    read.derived(parsed.line.file.has_value(), parsed.line.additions.cdf);
    // An empty request.derived means that --derived was not given and FILE's density is displayed,
    // so the overlay has its curve. With "mean,d1" flag 0 is false and the overlay is refused.
    if (parsed.line.additions.overlay != FigureAdditions::Overlay::none && request.derived &&
        !(*request.derived)[0])
        read.fail("--overlay is drawn beneath the density: --derived needs density with it");
    if (parsed.line.additions.overlay != FigureAdditions::Overlay::none && !request.figure)
        read.fail("--overlay is drawn in the figure: it goes with --figure, OUT.svg or OUT.pdf");
    const FigureAdditions& additions = parsed.line.additions;
    if (request.sizer_data && !additions.sizer) read.fail("--sizer-data goes with --sizer");
    if (additions.sizer && request.derived && !(*request.derived)[0])
        read.fail("--sizer is drawn under the density: --derived needs density with it");
    // The map can go into the figure, into the CSV or into both. With neither it would be worked
    // out and then shown nowhere.
    if (additions.sizer && !request.figure && !request.sizer_data)
        read.fail(
            "--sizer is drawn in the figure or written by --sizer-data: it goes with "
            "--figure, OUT.svg, OUT.pdf or --sizer-data");
    if (additions.bands != FigureAdditions::Bands::none && !request.figure && !request.data)
        read.fail(
            "--bands is drawn in the figure and given in the data: it goes with "
            "--figure, OUT.svg, OUT.pdf or --data");
    // Flags 0, 3 and 4 are density, d1 and d2, the curves that can have a band. "mean,d1" passes
    // because of d1, "mean,spread" is refused.
    if (additions.bands != FigureAdditions::Bands::none && request.derived &&
        !(*request.derived)[0] && !(*request.derived)[3] && !(*request.derived)[4])
        read.fail(
            "--bands is of the density and its derivatives: --derived needs density, d1 "
            "or d2 with it");
    // Stricter than the test before: a simultaneous band is drawn for the density alone, so "d1"
    // is enough for pointwise bands but not here.
    if (additions.bands == FigureAdditions::Bands::simultaneous && request.derived &&
        !(*request.derived)[0])
        read.fail("--bands simultaneous is the density's: --derived needs density with it");
    if (parsed.line.additions.cdf && !request.figure && !request.data)
        read.fail(
            "--derived cdf is drawn in the figure and given in the data: it goes with "
            "--figure, OUT.svg, OUT.pdf or --data");
    if (parsed.line.file && request.page != Page::monte_carlo)
        read.fail("FILE goes with --page monte-carlo");
    // The item is also empty when --item was given and refused by whole(), but then that earlier
    // message stands and this one is dropped.
    if (request.page != Page::monte_carlo && !request.item)
        read.fail(
            QString("--page %1 needs an --item").arg(page_names[static_cast<int>(request.page)]));
    // whole() may have accepted these by the ranges of the page. With a FILE there is no simulated
    // run for them to describe, so they are refused here.
    for (const char* name : {"item", "count"})
        if (parsed.line.file && parser.isSet(name))
            read.fail(QString("--%1 goes with simulated samples, not with FILE").arg(name));
    // Needs an item to judge by, so without --item nothing is refused here. The names must be ones
    // that item_reads() knows.
    for (const char* name : {"spread", "distance", "count", "exact", "sense"})
        if (parser.isSet(name) && request.item && !item_reads(request.page, *request.item, name))
            read.fail(QString("--%1 does not go with --item %2: the item does not use it")
                          .arg(name)
                          .arg(*request.item));
    // The request is handed over after the last check and only if none failed, so a half-read one
    // does not reach the caller.
    if (error.isEmpty()) parsed.line.render = request;
    return parsed;
}
