// What own samples' figure tells beyond its curves: how far each curve may
// be from its mean at the spread (bands), where the slope or curvature is
// significant at every spread (the SiZer map), the modes, the critical
// spreads and the test of a number of modes. The slow parts (the map, the
// critical spreads, the resamples) are worked out once, beside the window's
// thread or before a render, and kept while the samples and their boundary
// stay; the bands and the modes follow the spread as the curves do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/shown_drawing.h"
#include "estimate/modes.h"
#include "estimate/sizer.h"
#include "estimate/variability.h"
#include "figure/figure.h"
#include "numerics/progress.h"

struct Studies {
    // What they were worked out for: the samples and their boundary; the
    // simultaneous band also the spread and the range shown.
    std::shared_ptr<const estimate::SampleSet> set;
    estimate::Boundary boundary;
    std::optional<estimate::SizerMap> map;
    std::vector<double> critical;  // h_1 .. h_5, NaN where none
    std::optional<estimate::ModeTest> test;
    std::optional<double> simultaneous;  // the density band's multiplier
    double simultaneous_spread = 0;
    std::pair<double, double> simultaneous_range{};
};

// The points of the SiZer map's columns and of the simultaneous band's
// maximum over the range shown.
inline constexpr int study_points = 512;

// Whether the studies `additions` asks for are all in `have`, worked out for
// these samples, boundary (and spread and range, for a simultaneous band).
bool studies_hold(const estimate::OwnSamples& own, const FigureAdditions& additions,
                  const Studies* have);

// The studies `additions` asks for, those of `have` that still hold kept.
// numerics::Cancelled where the progress is cancelled, ActionError where
// the numerics refuse.
Studies work_out(const estimate::OwnSamples& own, const FigureAdditions& additions,
                 const Studies* have, numerics::Progress* progress = nullptr);

// Own samples' curves at the points x, with the standard errors of the
// shown curves among the density and its derivatives where bands are asked
// for, both from one pass of the kernel sums.
estimate::CurvesAndErrors shown_curves(const ShownDrawing& shown, std::span<const double> x);

// Each shown curve among the density and its derivatives with its band's
// edges at the points of `shown_curves`, f -/+ z se (the density's with the
// simultaneous multiplier where it is worked out for this spread); NaN where
// fewer than estimate::fewest_in_reach samples are in reach.
struct BandEdges {
    int type = 0;  // estimate::CurveType
    std::vector<double> lower, upper;
};
std::vector<BandEdges> band_edges(const ShownDrawing& shown, const estimate::CurvesAndErrors& at);

// Adds to own samples' figure, made at the points x with these curves (from
// shown_curves), the bands, the SiZer map's panel under the density, the
// modes' marks and the note on them.
void add_studies(figure::Figure& figure, const ShownDrawing& shown, const std::vector<double>& x,
                 const estimate::CurvesAndErrors& curves);

// The lines --modes and --mode-test print: "modes at 1.9, 4.4 (2)", then
// "critical spread for 1 mode: 0.5", ... for k = 1 .. 5; "modes test: at
// most 1 modes, p = 0.01 (1000 resamples)".
std::vector<std::string> study_lines(const ShownDrawing& shown);

// The SiZer map's cell at a point of its panel (x, and y the logarithm of
// the spread): "spread 0.31, x 2.5: increasing"; empty outside the map.
std::string map_cell_words(const estimate::SizerMap& map, const estimate::SamplesOrigin& origin,
                           double x, double log_spread);

// The spread of the map's row nearest to y, the logarithm of a spread.
std::optional<double> map_row_spread(const estimate::SizerMap& map, double log_spread);
