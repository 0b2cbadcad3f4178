// Own samples as they are loaded: their values, where they came from, and
// how they are estimated — the spread, the boundary at the declared bounds
// and the range the curves are drawn over. The one place each of these
// lives: the label, the picture, the figure, the data and the description
// all read it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "estimate/estimate.h"
#include "estimate/origin.h"
#include "estimate/sample_set.h"

namespace estimate {

struct OwnSamples {
    std::shared_ptr<const SampleSet> set;
    SamplesOrigin origin;
    double spread = 0;  // in the samples' units, exactly as chosen
    BoundaryMethod method = BoundaryMethod::reflect;
    // The range the curves are drawn over, in the samples' units; none: the
    // default range (3 spreads beyond the values, or a declared bound).
    std::optional<std::pair<double, double>> range = std::nullopt;

    // The declared support in the samples' units (ln units on a log scale),
    // with the method.
    Boundary boundary() const;
    std::pair<double, double> shown_range() const;
    // "no boundary", "reflected at 0", "reflected at 0 and 1",
    // "renormalized to [0, 1]", "linear boundary kernel at 0", in the file's units.
    std::string boundary_words() const;
    // The note on values rounded to a step (estimate/rounding.h) at this
    // spread; empty where it does not apply, and on a log scale, whose
    // steps are not the file's.
    std::string rounding_note() const;
};

// The command line's and the menu's words for a method, and back.
const char* method_key(BoundaryMethod method);
std::optional<BoundaryMethod> method_of_key(const std::string& key);

}  // namespace estimate
