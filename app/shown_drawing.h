// What the picture shows, as the action that drew it left it: the one place
// the save dialogs take its name from, the readout and the data their units,
// screen readers its description, and live redraw the action to repeat. Its
// values are the picture's own record of curves (canvas::Picture::curves()).
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "estimate/own_samples.h"

// The actions of the main window, by what they do to the picture.
enum class ActionKind {
    none,        // nothing drawn yet
    reading,     // reading a file of samples, which draws nothing
    discrete,    // "Show Graphics"
    continuous,  // "Show Graphics "
    run,         // "Monte Carlo Method"
    samples,     // own samples put in the store
    derived,     // "Display Derived Functions : "
};

// What own samples' figure adds on request (the Figure's menu, --overlay,
// --derived cdf): under the density the samples' histogram or their own
// kernels, and the cumulative distribution in a panel of its own, which
// their data gives too.
struct FigureAdditions {
    enum class Overlay { none, histogram, kernels };
    Overlay overlay = Overlay::none;
    std::optional<int> bins;  // the histogram's; none: the Freedman–Diaconis rule
    bool cdf = false;
};

struct ShownDrawing {
    ActionKind action = ActionKind::none;
    // The file name "Save Picture As…" proposes; "Save Data As…" with ".csv".
    QString name = QStringLiteral("kernova.png");
    // Own samples, as they were when drawn: their values, origin, spread,
    // boundary and range, from which the figure and the data evaluate the
    // estimate anew; x is then in their units.
    std::optional<estimate::OwnSamples> samples;
    // The curves drawn, by type (estimate::CurveType), for own samples.
    std::array<bool, 5> curves{};
    // A sentence for screen readers: what the picture shows.
    QString description;
    // What own samples' figure and data add, as the graphics window's menu has it.
    FigureAdditions additions{};
};
