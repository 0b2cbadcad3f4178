// Numbers as text, the same whatever the user's locale: a C-locale decimal
// with an optional sign and exponent when read ("-0.5", "+2", "1e-3"), the
// shortest text that reads back to the same double when written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace number_text {

// What a cell of a table holds: a number; a missing value (an empty cell,
// NA or NaN in any case, NaN with a sign too); text that is no number; or a number beyond the
// largest double. A number below the smallest double reads as 0. With a
// decimal comma ("-0,5", "1,5e3") a point makes the text no number.
enum class Kind { number, missing, not_number, not_finite };
Kind classify(std::string_view text, double& value, bool decimal_comma = false);

// A finite number, the whole text.
std::optional<double> parse(std::string_view text);

// x as the shortest text that reads back to the same double.
std::string shortest(double x);

// A count with its digits in groups of three, set apart by a space: "10 000 000".
std::string grouped(long long count);

}  // namespace number_text
