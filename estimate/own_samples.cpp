/*
 * Turns what is declared about a set of samples into what the estimate computes with and what the
 * labels say. Bounds are stored in the file's units and pass through sample_of on their way into a
 * Boundary, while boundary_words prints them as declared. The shown range, unless one is set,
 * depends on that boundary and the spread.
 */
#include "estimate/own_samples.h"

#include "data/number_text.h"
#include "estimate/rounding.h"

namespace estimate {

Boundary OwnSamples::boundary() const {
    Boundary b;
    if (origin.support_from) b.lower = origin.sample_of(*origin.support_from);
    if (origin.support_to) b.upper = origin.sample_of(*origin.support_to);
    b.method = method;
    return b;
}

std::pair<double, double> OwnSamples::shown_range() const {
    return range ? *range : default_range(*set, spread, boundary());
}

std::string OwnSamples::boundary_words() const {
    const auto& a = origin.support_from;
    const auto& b = origin.support_to;
    if (!a && !b) return "no boundary";
    const auto text = [](double v) { return number_text::shortest(v); };
    if (method == BoundaryMethod::renormalize)
        return "renormalized to " + (a ? "[" + text(*a) : std::string("(−∞")) + ", " +
               (b ? text(*b) + "]" : std::string("∞)"));
    // The early return above leaves at least one bound set, so b holds a value whenever a does
    // not.
    const std::string at = a && b ? text(*a) + " and " + text(*b) : text(a ? *a : *b);
    return (method == BoundaryMethod::reflect ? "reflected at " : "linear boundary kernel at ") +
           at;
}

std::string OwnSamples::rounding_note() const {
    if (origin.logarithmic) return {};
    return estimate::rounding_note(set->rounding_step(), spread);
}

const char* method_key(BoundaryMethod method) {
    switch (method) {
        case BoundaryMethod::renormalize:
            return "renormalize";
        case BoundaryMethod::linear:
            return "linear";
        case BoundaryMethod::reflect:
            break;
    }
    return "reflect";
}

std::optional<BoundaryMethod> method_of_key(const std::string& key) {
    // Comparing with method_key keeps each word in one place, but a new method must also join this
    // list to be read back.
    for (const BoundaryMethod m :
         {BoundaryMethod::reflect, BoundaryMethod::renormalize, BoundaryMethod::linear})
        if (key == method_key(m)) return m;
    return std::nullopt;
}

}  // namespace estimate
