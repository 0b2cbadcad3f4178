// Own samples' curves, as the window draws or writes them, set against the
// estimate written from its definitions (oracle/estimate_oracle.h) at the
// accuracy the estimate states: the density and its derivatives within 1e-10
// of their largest magnitude over the points (a derivative flatter than 1e-5
// of the density's largest value per spread or spread squared within 1e-15
// of that), the running mean within 1e-8 spreads and the running spread
// within 1e-8 spreads squared, each defined exactly where the oracle's is.
#pragma once

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "oracle/estimate_oracle.h"

namespace test_support {

// The curves by type, in the order of the window's boxes.
inline constexpr const char* own_curve_names[] = {"density", "running_mean", "running_spread",
                                                  "first_derivative", "second_derivative"};

inline long double oracle_value(const oracle::EstimatePoint& p, int type) {
    switch (type) {
        case 0:
            return p.density;
        case 1:
            return p.running_mean;
        case 2:
            return p.running_spread;
        case 3:
            return p.first_derivative;
        default:
            return p.second_derivative;
    }
}

// Where `got` (NaN where the window leaves the curve undefined) departs from
// the oracle's curve `type` at the same points; empty where it holds at every
// point. Where the samples in reach weigh within 1e-9 of one sample at its
// peak, the running mean and spread may be defined or not.
inline std::string departure(const std::vector<double>& got,
                             const std::vector<oracle::EstimatePoint>& want, int type,
                             double sigma) {
    std::ostringstream out;
    out.precision(17);
    if (got.size() != want.size()) {
        out << own_curve_names[type] << ": " << got.size() << " points, the oracle " << want.size();
        return out.str();
    }
    long double largest = 0, density_largest = 0;
    for (const oracle::EstimatePoint& p : want) {
        const long double v = oracle_value(p, type);
        if (!std::isnan(v)) largest = std::max(largest, std::fabs(v));
        density_largest = std::max(density_largest, std::fabs(p.density));
    }
    const long double s = sigma;
    long double tolerance = 0;
    if (type == 0) tolerance = 1e-10L * largest;
    if (type == 1) tolerance = 1e-8L * s;
    if (type == 2) tolerance = 1e-8L * s * s;
    if (type == 3) tolerance = 1e-10L * std::max(largest, 1e-5L * density_largest / s);
    if (type == 4) tolerance = 1e-10L * std::max(largest, 1e-5L * density_largest / (s * s));
    for (std::size_t j = 0; j < want.size(); ++j) {
        const long double w = oracle_value(want[j], type);
        const bool undefined = std::isnan(w), shown_undefined = std::isnan(got[j]);
        const bool borderline =
            (type == 1 || type == 2) && !want[j].outside && std::fabs(want[j].s[0] - 1) <= 1e-9L;
        if (undefined != shown_undefined) {
            if (borderline) continue;
            out << own_curve_names[type] << " at point " << j << ": " << got[j] << ", the oracle "
                << static_cast<double>(w) << " (S0 = " << static_cast<double>(want[j].s[0]) << ")";
            return out.str();
        }
        if (undefined) continue;
        if (!(std::fabs(got[j] - w) <= tolerance)) {
            out << own_curve_names[type] << " at point " << j << ": " << got[j] << ", the oracle "
                << static_cast<double>(w) << ", beyond " << static_cast<double>(tolerance);
            return out.str();
        }
    }
    return {};
}

}  // namespace test_support
