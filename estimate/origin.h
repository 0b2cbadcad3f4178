// Where own samples came from and how they are read: a file's column, the
// cells it left out, the support declared for them, the scale, and the rule
// their spread was chosen by. Every view of the samples (the label, the
// picture's readout, the data, the figure, the description) names them from
// here.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "numerics/bandwidth.h"

namespace estimate {

// The rule the spread of own samples was chosen by, and its bandwidth in
// the samples' units (ln units on a log scale).
struct SpreadRule {
    bandwidth::Rule rule = bandwidth::Rule::silverman;
    bandwidth::Estimate estimate;
};

struct SamplesOrigin {
    std::string file;               // its name, as messages give it
    std::string column_name;        // the column's header name; empty without a header
    std::size_t column_number = 1;  // counting from 1
    std::int64_t missing = 0;
    // The samples are ln(value) of the file's values.
    bool logarithmic = false;
    // The bounds declared for the values, in the file's units; none: no boundary there.
    std::optional<double> support_from = std::nullopt, support_to = std::nullopt;
    // The rule the spread was last chosen by; none where a value was given.
    std::optional<SpreadRule> spread_rule = std::nullopt;
    // Which column was taken where several hold numbers and none was named:
    // `took "year" (column 1 of 2 with numbers; --column names another)`,
    // and how many do; empty and 0 where the column was named or alone.
    std::string column_note = {};
    std::size_t columns_with_numbers = 0;
    // What weighs the samples: "counts from visits, n = 1200"; empty where
    // each value counts once.
    std::string weighing = {};

    // The value, in the file's units, of a sample: on a log scale its exponential.
    double value_at(double sample) const { return logarithmic ? std::exp(sample) : sample; }
    // The sample of a value in the file's units.
    double sample_of(double value) const { return logarithmic ? std::log(value) : value; }
};

}  // namespace estimate
