#include "estimate/curve_units.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace estimate {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The text inside the last (...) or [...] of a header, trimmed; empty if
// there is none.
std::string_view bracketed(std::string_view header) {
    for (std::size_t end = header.size(); end-- > 0;) {
        const char close = header[end];
        if (close != ')' && close != ']') continue;
        const char open = close == ')' ? '(' : '[';
        const std::size_t start = header.rfind(open, end);
        if (start == std::string_view::npos) continue;
        if (const std::string_view inside = trimmed(header.substr(start + 1, end - start - 1));
            !inside.empty())
            return inside;
    }
    return {};
}

// A unit of more than one word or factor is put in parentheses before it is
// raised to a power or divided by: "1/(m/s)", "(flower units)²".
std::string factor(const std::string& unit) {
    for (const std::string_view compound : {" ", "/", "*", "^", "(", "·", "²", "³", "⁻"})
        if (unit.find(compound) != std::string::npos) return "(" + unit + ")";
    for (const char c : unit)
        if (c >= '0' && c <= '9') return "(" + unit + ")";
    return unit;
}

// A unit named by a plural word, one of it: "bytes" byte, "inches" inch.
// Symbols ("ms", "lbs"), compounds and words whose s is their own ("gauss",
// "celsius", "siemens") stay as they are.
std::string singular(const std::string& unit) {
    const bool word = unit.size() > 3 && std::all_of(unit.begin(), unit.end(), [](char c) {
                          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                      });
    if (!word || !unit.ends_with('s') || unit.ends_with("ss") || unit.ends_with("us") ||
        unit.ends_with("ens"))
        return unit;
    for (const std::string_view sibilant : {"ches", "shes", "xes"})
        if (unit.ends_with(sibilant)) return unit.substr(0, unit.size() - 2);
    return unit.substr(0, unit.size() - 1);
}

// "per min", "per score unit", "per byte": the unit of one, as a density is
// per one of it.
std::string per_one(const std::string& unit) {
    static constexpr std::string_view made_up = " units";
    if (unit.ends_with(made_up)) return "per " + unit.substr(0, unit.size() - 1);
    return "per " + singular(unit);
}

}  // namespace

std::string x_unit(const SamplesOrigin* origin) {
    if (!origin) return {};
    const std::string_view header = trimmed(origin->column_name);
    if (const std::string_view unit = bracketed(header); !unit.empty()) return std::string(unit);
    if (header.empty()) return "units";
    return std::string(header) + " units";
}

std::string sample_unit(const SamplesOrigin* origin) {
    if (!origin || !origin->logarithmic) return x_unit(origin);
    return "ln " + factor(x_unit(origin));
}

CurveUnits curve_units(const std::string& curve_name, const SamplesOrigin* origin) {
    struct Kind {
        const char* curve_name;
        const char* quantity;
        int power;  // of the unit of x in the curve's unit
    };
    static constexpr Kind kinds[] = {{"density", "density", -1},
                                     {"running_mean", "offset", 1},
                                     {"running_spread", "variance", 2},
                                     {"first_derivative", "first derivative", -2},
                                     {"second_derivative", "second derivative", -3}};
    CurveUnits units;
    units.name = curve_name;
    for (const Kind& kind : kinds) {
        if (curve_name != kind.curve_name) continue;
        units.quantity = kind.quantity;
        if (!origin) return units;
        const int power = kind.power < 0 ? -kind.power : kind.power;
        if (origin->logarithmic && kind.power == -1) {
            units.per_value = true;
            units.name = units.quantity = "density " + per_one(x_unit(origin));
            units.unit = "1/" + factor(x_unit(origin));
            return units;
        }
        const std::string x = sample_unit(origin);
        static constexpr const char* exponents[] = {"", "", "²", "³"};
        const std::string raised = power == 1 ? x : factor(x) + exponents[power];
        units.unit = kind.power < 0 ? "1/" + (power == 1 ? factor(x) : raised) : raised;
        return units;
    }
    return units;
}

CurveUnits axis_units(const std::string& curve_name, const SamplesOrigin* origin) {
    CurveUnits units = curve_units(curve_name, origin);
    if (units.per_value) {
        units.per_value = false;
        units.name = units.quantity = "density of ln value";
        units.unit = "1/" + factor(sample_unit(origin));
    }
    return units;
}

}  // namespace estimate
