// What the picture shows, as the action that drew it left it: the one place
// the save dialogs take its name from, the readout and the data their units,
// screen readers its description, and live redraw the action to repeat. Its
// values are the picture's own record of curves (canvas::Picture::curves()).
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "estimate/own_samples.h"
#include "estimate/sizer.h"
#include "estimate/variability.h"

struct Studies;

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
    // How far the curves may be from their mean at the spread (--bands, the
    // menu's Bands): a light fill behind the density and its derivatives;
    // the density's band holds over the whole range shown where simultaneous.
    enum class Bands { none, pointwise, simultaneous };
    Bands bands = Bands::none;
    double level = 0.95;                          // of the bands and the SiZer map
    int resamples = estimate::default_resamples;  // of a simultaneous band and the mode test
    std::uint64_t random_start = 0;               // of their resamples (--random-start)
    // The SiZer map under the density (--sizer, the menu's SiZer map).
    std::optional<estimate::SizerOf> sizer;
    int sizer_spreads = estimate::default_sizer_spreads;
    bool modes = false;            // the modes marked, the critical spreads worked out
    std::optional<int> mode_test;  // "at most K modes" tested
    // What the slow parts came to (figure_studies.h), worked out beside the
    // window's thread or before a render: none until then.
    std::shared_ptr<const Studies> studies;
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
