// The program's command line: kernova [--live] [--column NAME|N] [--support A:B] [FILE]
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/samples_dialog.h"

struct CommandLine {
    std::optional<QString> file;  // own samples to open at start, without a dialog
    SamplesOptions samples;
    bool live = false;  // live redraw on from the start, this time only
};

// The command line, or why it cannot be used: what went wrong, naming the
// option and what it takes. --help and --version print their text and end
// the program with status 0.
struct ParsedCommandLine {
    CommandLine line;
    QString usage_error;  // empty when the line can be used
};
ParsedCommandLine parse_command_line(const QStringList& arguments);
