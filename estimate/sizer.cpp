/*
 * Classes the slope or curvature of the estimate as up, down, flat or sparse at each point and
 * spread. sizer_map runs sizer_row once per spread, in parallel; a row gets its values and errors
 * in one call, then one multiplier from its mean effective sample size, and compares each value
 * with that multiple of its standard error. sizer_spreads makes a geometric ladder of spreads, and
 * sizer_csv writes a finished map as text.
 */
#include "estimate/sizer.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "data/number_text.h"
#include "estimate/variability.h"
#include "numerics/action_error.h"
#include "numerics/parallel.h"

namespace estimate {

const char* trend_name(SizerOf of, Trend trend) {
    const bool slope = of == SizerOf::slope;
    switch (trend) {
        case Trend::up:
            return slope ? "increasing" : "convex";
        case Trend::down:
            return slope ? "decreasing" : "concave";
        case Trend::flat:
            return "flat";
        case Trend::sparse:
            return "sparse";
    }
    return "sparse";
}

std::vector<double> sizer_spreads(double grid_step, double data_range, int count) {
    if (count < 1)
        throw numerics::ActionError::out_of_range("the count of spreads " + std::to_string(count) +
                                                  " is below 1");
    const long double low = 2.0L * grid_step;
    // Written as a negated conjunction so that NaN in either argument is refused too.
    if (!(low > 0 && std::isfinite(data_range) && low < data_range))
        throw numerics::ActionError::out_of_range(
            "the spreads run from two grid steps, " + number_text::shortest(2 * grid_step) +
            ", to the values' range, " + number_text::shortest(data_range) +
            ": the first must be positive and below the second");
    std::vector<double> spreads(static_cast<std::size_t>(count));
    // Equal steps in the logarithm: a grid step of 0.5, a range of 16 and a count of 5 give 1, 2,
    // 4, 8, 16. A count of 1 takes the low end alone, which avoids dividing by count - 1 = 0.
    const long double ratio = std::log(data_range / low);
    for (int k = 0; k < count; ++k)
        spreads[static_cast<std::size_t>(k)] =
            count == 1 ? static_cast<double>(low)
                       : static_cast<double>(low * std::exp(ratio * k / (count - 1)));
    // The exponential of a logarithm may round to either side of the range, so the last spread is
    // set to it exactly.
    if (count > 1) spreads.back() = data_range;
    return spreads;
}

// The row is treated as m = n / mean_ess independent blocks that must hold jointly at the level.
// With level 0.95, n = 1000 and mean_ess 100, m is 10, the tail 0.00256 and the multiplier about
// 2.80, against 1.96 for one block.
double sizer_multiplier(double level, double n, double mean_ess) {
    if (!(mean_ess > 0)) return std::numeric_limits<double>::infinity();
    // 1 - level^(1/m), in the tail's own precision.
    const long double m = static_cast<long double>(n) / mean_ess;
    const long double tail = -std::expm1(std::log(static_cast<long double>(level)) / m) / 2;
    // A tail of 0 has no finite quantile; an infinite multiplier keeps finite values from counting
    // as significant.
    if (tail <= 0) return std::numeric_limits<double>::infinity();
    return -normal_quantile(static_cast<double>(tail));
}

namespace {

SizerRow sizer_row(const SampleSet& set, const Boundary& boundary, std::span<const double> points,
                   double spread, CurveType type, double level) {
    std::array<bool, curve_types> asked{};
    asked[type] = true;
    MeansAndErrors m = means_and_errors(set, spread, boundary, points, asked);
    SizerRow row;
    row.spread = spread;
    // Summed before ess is moved into the row below.
    const long double total = std::accumulate(m.errors.ess.begin(), m.errors.ess.end(), 0.0L);
    const double mean_ess =
        points.empty() ? 0 : static_cast<double>(total / static_cast<long double>(points.size()));
    row.q = sizer_multiplier(level, static_cast<double>(set.size()), mean_ess);
    row.value = std::move(m.values[type]);
    row.se = std::move(m.errors.se[type]);
    row.ess = std::move(m.errors.ess);
    row.trend.resize(points.size());
    for (std::size_t j = 0; j < points.size(); ++j) {
        const double v = row.value[j], limit = row.q * row.se[j];
        // Sparse is tested first, so too few values in reach overrides even a large derivative.
        // With q = 2.8 and se = 0.2 the limit is 0.56: 0.6 is up, 0.5 flat. NaN fails both
        // comparisons and falls to flat.
        row.trend[j] = row.ess[j] < fewest_in_reach ? Trend::sparse
                       : v > limit                  ? Trend::up
                       : v < -limit                 ? Trend::down
                                                    : Trend::flat;
    }
    return row;
}

}  // namespace

SizerMap sizer_map(const SampleSet& set, const Boundary& boundary, std::span<const double> points,
                   std::span<const double> spreads, SizerOf of, double level,
                   numerics::Progress* progress) {
    require_level(level);
    const CurveType type = of == SizerOf::slope ? first_derivative : second_derivative;
    SizerMap map;
    map.of = of;
    map.level = level;
    map.x.assign(points.begin(), points.end());
    if (progress)
        progress->total.fetch_add(static_cast<std::int64_t>(spreads.size()),
                                  std::memory_order_relaxed);
    // Sized before the parallel loop, so each share writes only its own rows and their order
    // follows the spreads, whichever core ends first.
    map.rows.resize(spreads.size());
    // A row to a core: each row's sums then run on its own core, with no
    // hand-over of its few hundred points between the cores.
    numerics::for_each_share(
        static_cast<std::int64_t>(spreads.size()), 1, [&](std::int64_t begin, std::int64_t end) {
            for (auto r = static_cast<std::size_t>(begin); r < static_cast<std::size_t>(end); ++r) {
                map.rows[r] = sizer_row(set, boundary, points, spreads[r], type, level);
                numerics::step_done(progress);
            }
        });
    return map;
}

std::string sizer_csv(const SizerMap& map) {
    const char* curve = map.of == SizerOf::slope ? "slope" : "curvature";
    std::string text = std::string("spread,value,") + curve + "," + curve + "_se,ess,class\r\n";
    // An undefined number becomes an empty cell, which keeps the columns aligned.
    const auto cell = [](double v) {
        return std::isnan(v) ? std::string() : number_text::shortest(v);
    };
    for (const SizerRow& row : map.rows)
        for (std::size_t j = 0; j < map.x.size(); ++j)
            text += number_text::shortest(row.spread) + "," + number_text::shortest(map.x[j]) +
                    "," + cell(row.value[j]) + "," + cell(row.se[j]) + "," + cell(row.ess[j]) +
                    "," + trend_name(map.of, row.trend[j]) + "\r\n";
    return text;
}

}  // namespace estimate
