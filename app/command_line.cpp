#include "app/command_line.h"

#include <QCommandLineParser>

#include "numerics/sample_file.h"

namespace {

// "A:B" with finite numbers A < B, as C-locale decimals.
std::optional<std::pair<double, double>> interval(const QString& text) {
    const QStringList ends = text.split(':');
    if (ends.size() != 2) return std::nullopt;
    const auto a = sample_file::parse_number(ends[0].trimmed().toStdString());
    const auto b = sample_file::parse_number(ends[1].trimmed().toStdString());
    if (!a || !b || !(*a < *b)) return std::nullopt;
    return std::pair{*a, *b};
}

}  // namespace

ParsedCommandLine parse_command_line(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A workbench for densities sensed through a Gaussian of adjustable spread.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption column(
        "column", "The column of FILE to take: its name in the header, or its number from 1.",
        "NAME|N");
    const QCommandLineOption support(
        "support",
        "The interval [A, B] the samples of FILE live on (A < B); it must hold them all.", "A:B");
    const QCommandLineOption live(
        "live", "Start with live redraw on: the picture follows the controls as they move.");
    parser.addOptions({live, column, support});
    // The options every Qt program takes, left for QApplication: -platform
    // and the like, single dash and whole word.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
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
    parser.addPositionalArgument(
        "FILE",
        "Samples to open on the Monte Carlo page: one number per line, or a table as CSV "
        "writes it.",
        "[FILE]");

    ParsedCommandLine parsed;
    if (!parser.parse(arguments)) {
        parsed.usage_error = parser.errorText();
        return parsed;
    }
    if (parser.isSet("help")) parser.showHelp(0);
    if (parser.isSet("version")) parser.showVersion();
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        parsed.usage_error = "one FILE at most, not " + QString::number(files.size());
        return parsed;
    }
    if (files.isEmpty() && (parser.isSet(column) || parser.isSet(support))) {
        parsed.usage_error =
            QString("--%1 goes with a FILE").arg(parser.isSet(column) ? "column" : "support");
        return parsed;
    }
    if (!files.isEmpty()) parsed.line.file = files[0];
    parsed.line.live = parser.isSet(live);
    if (parser.isSet(column)) parsed.line.samples.column = parser.value(column).toStdString();
    if (parser.isSet(support)) {
        const auto ends = interval(parser.value(support));
        if (!ends) {
            parsed.usage_error = QString(
                                     "--support takes A:B, two numbers with A < B such as "
                                     "0:10, not \"%1\"")
                                     .arg(parser.value(support));
            return parsed;
        }
        parsed.line.samples.from = ends->first;
        parsed.line.samples.to = ends->second;
    }
    return parsed;
}
