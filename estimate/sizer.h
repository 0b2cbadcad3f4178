// The SiZer map of own samples (Chaudhuri and Marron 1999): at each of many
// spreads and points, whether the slope (or curvature) of the estimate is
// significantly above 0, below it, neither, or whether too few values are in
// reach to tell. A row's multiplier is the row-wise one: with m = n / (the
// mean effective sample size over the row) independent blocks, q =
// Phi^{-1}((1 + level^(1/m)) / 2), so that a whole row holds at the level.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/sample_set.h"
#include "numerics/progress.h"

namespace estimate {

enum class SizerOf { slope, curvature };
// up: increasing (slope) or convex (curvature), f > q se; down: decreasing or
// concave, f < -q se; flat otherwise; sparse where ess < fewest_in_reach.
enum class Trend : unsigned char { up, down, flat, sparse };

// "increasing", "decreasing", "flat", "sparse" for the slope; "convex",
// "concave", "flat", "sparse" for the curvature.
const char* trend_name(SizerOf of, Trend trend);

inline constexpr int default_sizer_spreads = 60;

// count spreads evenly spaced in log from 2 * grid_step to data_range,
// ascending (one: 2 * grid_step). numerics::ActionError unless count >= 1 and
// 0 < 2 * grid_step < data_range, both finite.
std::vector<double> sizer_spreads(double grid_step, double data_range, int count);

struct SizerRow {
    double spread = 0, q = 0;  // q = Phi^{-1}((1 + level^(1/m)) / 2)
    // f' (or f'') at each point, its standard error (NaN where sparse), ESS.
    std::vector<double> value, se, ess;
    std::vector<Trend> trend;
};

struct SizerMap {
    SizerOf of = SizerOf::slope;
    double level = 0.95;
    std::vector<double> x;       // the points (columns)
    std::vector<SizerRow> rows;  // ascending spreads
};

// The map at each spread given (each at least narrowest_spread * sqrt(2)),
// over the points. numerics::ActionError unless 0 < level < 1. Progress:
// adds the spreads' count to total, a step a row; numerics::Cancelled once
// cancelled. A point beyond a declared bound is flat there (the curve is 0).
SizerMap sizer_map(const SampleSet& set, const Boundary& boundary, std::span<const double> points,
                   std::span<const double> spreads, SizerOf of, double level,
                   numerics::Progress* progress = nullptr);

// The row-wise multiplier for a row whose mean effective sample size is
// mean_ess of n values: infinite where mean_ess is 0.
double sizer_multiplier(double level, double n, double mean_ess);

// The map as CSV: header `spread,value,slope,slope_se,ess,class` (curvature:
// `spread,value,curvature,curvature_se,ess,class`), a row per cell,
// row-major by spread then x, numbers in shortest round-trip form, an empty
// cell where a standard error is NaN, lines ended by CRLF as every CSV the
// program writes.
std::string sizer_csv(const SizerMap& map);

}  // namespace estimate
