/*
 * Reads table cells as doubles and writes doubles and counts as text. Reading goes through
 * classify: it settles the decimal mark, then the spellings of a missing value, and leaves the
 * rest to from_chars, whose range error beyond_largest sorts into overflow or underflow. No state
 * is kept between calls.
 */
#include "data/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace number_text {

namespace {

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Exact as long as one side holds letters only, since setting this bit also makes
               // pairs such as '@' and '`' equal.
               return (x | 0x20) == (y | 0x20);  // ASCII letters in either case
           });
}

// Whether a number from_chars found too large or too small for a double lies
// beyond the largest one: the place of its first significant digit, plus its
// exponent, is above 0.
bool beyond_largest(std::string_view s) {
    long exponent = 0;
    if (const auto e = s.find_first_of("eE"); e != std::string_view::npos) {
        std::string_view digits = s.substr(e + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        // The cap keeps a very long exponent from overflowing the long.
        for (const char c : digits)
            exponent = std::min(exponent * 10 + (c - '0'), 100'000L);
        if (negative) exponent = -exponent;
        s = s.substr(0, e);
    }
    const std::size_t point = std::min(s.find('.'), s.size());
    const std::size_t first = s.find_first_of("123456789");
    if (first == std::string_view::npos) return false;
    // "123.4" gives 3 and "0.001" gives -2, so "0.001e400" sums to 398 (too large) and "1e-400" to
    // -399 (too small).
    const long place =
        first < point ? static_cast<long>(point - first) : -static_cast<long>(first - point - 1);
    return place + exponent > 0;
}

}  // namespace

Kind classify(std::string_view s, double& value, bool decimal_comma) {
    if (decimal_comma && s.find(',') != std::string_view::npos) {
        if (s.find('.') != std::string_view::npos) return Kind::not_number;
        std::string pointed(s);
        std::replace(pointed.begin(), pointed.end(), ',', '.');
        // Runs without decimal_comma, so it recurses once; "1,2,3" becomes "1.2.3" and fails as no
        // number.
        return classify(pointed, value);
    }
    if (decimal_comma && s.find('.') != std::string_view::npos) return Kind::not_number;
    if (s.empty()) return Kind::missing;
    if ((s[0] | 0x20) == 'n' && (same_letters(s, "NA") || same_letters(s, "NaN")))
        return Kind::missing;
    // A signed NaN, as C's printf writes a negative one ("-nan").
    if ((s[0] == '-' || s[0] == '+') && same_letters(s.substr(1), "NaN")) return Kind::missing;
    std::string_view digits = s;
    // from_chars takes no leading plus. "+-5" keeps its plus and is thus rejected.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+')
        digits.remove_prefix(1);
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // Tested before the range error, so "1e999x" is no number rather than too large.
    if (stop != end) return Kind::not_number;
    if (error == std::errc::result_out_of_range) {
        if (beyond_largest(digits)) return Kind::not_finite;
        value = digits[0] == '-' ? -0.0 : 0.0;  // below the smallest double
        return Kind::number;
    }
    if (error != std::errc()) return Kind::not_number;
    // from_chars also accepts "nan(1)" and "inf", which end here and on the next line.
    if (std::isnan(value)) return Kind::not_number;
    if (std::isinf(value)) return Kind::not_finite;
    return Kind::number;
}

std::optional<double> parse(std::string_view text) {
    double value = 0;
    if (classify(text, value) != Kind::number) return std::nullopt;
    return value;
}

std::string shortest(double x) {
    std::array<char, 32> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), x);
    return error == std::errc() ? std::string(text.data(), end) : std::string("?");
}

std::string grouped(long long count) {
    std::string digits = std::to_string(count);
    const std::size_t first = digits[0] == '-' ? 1 : 0;
    // Going from the right leaves the positions still to come unshifted: "-1234567" becomes "-1234
    // 567", then "-1 234 567".
    for (std::size_t at = digits.size(); at > first + 3; at -= 3)
        digits.insert(at - 3, 1, ' ');
    return digits;
}

}  // namespace number_text
