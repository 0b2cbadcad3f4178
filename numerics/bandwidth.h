// Bandwidths for the kernel estimate of a sample set: the rules a user can
// choose the spread by, each finite and positive for every sample set a file
// can bring, and each scale- and shift-equivariant: h(c x + d) = c h(x).
// Values so close together that a rule's bandwidth rounds to 0 (among the
// smallest subnormal doubles) are refused with numerics::ActionError.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bandwidth {

// The rule-of-thumb bandwidth 0.9 min(s, IQR / 1.34) n^(-1/5) of sorted
// values, in their units; s alone where the quartiles coincide; 0 for fewer
// than two values.
double rule_of_thumb(std::span<const double> sorted);

enum class Rule {
    scott,                    // 1.06 min(s, IQR / 1.34) n^(-1/5)
    silverman,                // 0.9 min(s, IQR / 1.34) n^(-1/5), the rule of thumb
    sheather_jones,           // Sheather and Jones, solve-the-equation
    improved_sheather_jones,  // Botev, Grotowski and Kroese (2010)
    cross_validation,         // least-squares cross-validation
};
inline constexpr std::array<Rule, 5> rules = {Rule::scott, Rule::silverman, Rule::sheather_jones,
                                              Rule::improved_sheather_jones,
                                              Rule::cross_validation};

// The command line's name of a rule: "scott", "silverman", "sj", "isj", "lscv".
std::string_view key(Rule rule);
// The rule of a command-line name; none for any other text.
std::optional<Rule> rule_of_key(std::string_view key);
// The name a reader sees: "Scott", "Silverman", "Sheather–Jones",
// "improved Sheather–Jones", "cross-validation".
std::string_view name(Rule rule);

struct Estimate {
    double value = 0;  // in the values' units; finite and positive
    // Empty where the rule decided; else the simpler rule taken in its place
    // and why, as a reader sees it: "Silverman (no root)".
    std::string fallback;
};

// The bandwidth by `rule` of sorted values in a support of width
// `support_width` (> 0), which decides where the values do not vary at all
// (one value, or every value the same): then every rule takes the rule of
// thumb of values spread evenly over the support, 0.9 (width / sqrt 12)
// n^(-1/5), "Silverman on the support (values all equal)". Where the
// quartiles coincide, Scott's and Silverman's rules take s alone ("Scott on
// the standard deviation (interquartile range 0)"); where Sheather–Jones or the
// improved Sheather–Jones find no root, or cross-validation no minimum,
// they take Silverman's rule and say why.
Estimate estimate(Rule rule, std::span<const double> sorted, double support_width);

// How Sheather–Jones and cross-validation take their sums over pairs of
// values: pair by pair, or from the counts of linear-binned values at each
// bin distance. `automatic` sums pair by pair up to exact_sums_up_to values.
enum class Sums { automatic, exact, binned };
inline constexpr std::size_t exact_sums_up_to = 500;
Estimate estimate(Rule rule, std::span<const double> sorted, double support_width, Sums sums);

}  // namespace bandwidth
