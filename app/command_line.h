// The program's command line:
//   kernova [--live] [--figure] [--column NAME|N] [--weights NAME|N | --counts NAME|N]
//           [--support A:B|A:|:B]
//           [--boundary reflect|renormalize|linear] [--range A:B] [--decimal-comma] [--log]
//           [--bandwidth RULE|VALUE] [--overlay histogram|kernels [--bins N]]
//           [--bands [pointwise|simultaneous]] [--level L] [--resamples B] [--random-start N]
//           [--sizer [slope|curvature]] [--sizer-spreads K] [--modes] [--mode-test K] [FILE]
//   kernova --render OUT.png [--data OUT.csv [--points N]] [--page P] [--item N] [--spread P]
//           [--distance P] [--count N] [--exact on|off] [--sense on|off]
//           [--derived LIST] [--sizer-data OUT.csv] [the options of FILE above] [FILE]
//   kernova --render OUT.svg|OUT.pdf|OUT.png --figure [--size WxH] [--title TEXT]
//           [--x-label TEXT] [the same options]
//   kernova --write-sketch OUT.csv [--support A:B] [--bins N] [--column NAME|N]
//           [--decimal-comma] FILE
//   kernova --sketch-sql postgresql|duckdb|spark|bigquery --table T --column C
//           [--support A:B] [--bins N]
// OUT.svg and OUT.pdf are the figure with or without --figure; "-" for OUT
// or OUT.csv is standard output, the picture there a PNG.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/figure_export.h"
#include "app/samples_dialog.h"
#include "app/shown_drawing.h"

// One picture drawn without a window: the page's controls set as given, the
// others as at start, then the page's action pressed.
struct RenderRequest {
    enum class Page { discrete, monte_carlo, continuous };

    QString picture;              // the file to write, "-" standard output
    std::optional<QString> data;  // the CSV to write beside it, "-" standard output
    // The figure in this format in place of the picture as PNG: with
    // --figure, or where the picture's name ends in .svg or .pdf.
    std::optional<FigureFormat> figure;
    Page page = Page::monte_carlo;
    std::optional<int> item, spread, distance, count;
    std::optional<bool> exact, sense;
    // Density, running mean, running spread, first and second derivative:
    // the boxes to tick for a display of derived functions after the run.
    std::optional<std::array<bool, 5>> derived;
    // With --figure: the figure's size in its format's units, and its
    // title and x-axis title, where given.
    std::optional<QSize> size;
    FigureWords words;
    // With --data and FILE: how many points the curves are given at.
    std::optional<int> points;
    std::optional<QString> sizer_data;  // the SiZer map's CSV, "-" standard output
};

// --write-sketch OUT: FILE's sketch written there.
struct SketchRequest {
    QString out;
    std::int64_t bins = 0;  // a power of two, 2^10 .. 2^20
};

// --sketch-sql DIALECT: the statement that computes a table's sketch where it lies.
struct SketchSqlRequest {
    std::string dialect, table, column;
    std::optional<std::pair<double, double>> support;
    std::int64_t bins = 0;
};

struct CommandLine {
    std::optional<QString> file;  // own samples to open at start, without a dialog
    SamplesOptions samples;
    bool live = false;    // live redraw on from the start, this time only
    bool figure = false;  // the figure in place of the picture, this time only
    // What FILE's figure adds: --overlay, --bins, and cdf among --derived.
    FigureAdditions additions;
    std::optional<RenderRequest> render;
    std::optional<SketchRequest> write_sketch;
    std::optional<SketchSqlRequest> sketch_sql;
};

// The most points --points gives own samples' curves at.
inline constexpr int kMostDataPoints = 1'000'000;

// The most rows of a SiZer map, --sizer-spreads: each a sum over the values.
inline constexpr int kMostSizerSpreads = 1000;

// The values an option of --render takes on a page: the range of the control
// it sets. None where the option does not belong to the page.
struct OptionRange {
    int low, high;
};
std::optional<OptionRange> option_range(const QString& option, RenderRequest::Page page);

// The command line, or why it cannot be used: what went wrong, naming the
// option and what it takes. --help and --version print their text and end
// the program with status 0.
struct ParsedCommandLine {
    CommandLine line;
    QString usage_error;  // empty when the line can be used
};
ParsedCommandLine parse_command_line(const QStringList& arguments);
