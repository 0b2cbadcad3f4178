// Own samples on the picture, drawn as a run's derived functions are drawn:
// the samples' ticks along the bottom edge, each ticked curve over them
// scaled to the full height (the density from 0, the others from their
// lowest value, with the zero line in yellow), the density with a bar one
// spread long. The curves are the estimate (estimate/estimate.h) at the
// picture's columns over the range shown, and go into its record in the
// samples' units.
#pragma once

#include <array>

#include "canvas/picture.h"
#include "estimate/estimate.h"
#include "estimate/own_samples.h"

namespace estimate {

// The picture filled white with the samples' ticks: what a load shows.
void show_samples(canvas::Picture& picture, const OwnSamples& own);

// The picture cleared, then each curve ticked (by type) drawn over the
// ticks. Returns the curves at the columns, drawn or not. A ticked curve
// the doubles cannot hold (require_representable) leaves the picture as it
// was and throws numerics::ActionError.
Curves plot_curves(canvas::Picture& picture, const OwnSamples& own,
                   const std::array<bool, curve_types>& ticked);

}  // namespace estimate
