// The figure of what the picture shows, made from what drew it, never from
// its pixels: own samples' curves from their estimate at the figure's own
// resolution, in their units; a page's or a run's from the picture's record
// of values, in the page's own coordinates; one panel per kind of curve,
// curves of one unit sharing it; the samples as a rug and the spread as a bar.
#pragma once

#include <QString>

#include "app/shown_drawing.h"
#include "canvas/picture.h"
#include "figure/figure.h"

// The figure of `picture`, drawn by the action `shown` tells of: a page's or
// a run's from the picture's record (a run's also reads the sample store and
// the spread of its sums); own samples' from their estimate, evaluated at
// `points` over the range they are drawn over.
figure::Figure figure_of(const canvas::Picture& picture, const ShownDrawing& shown,
                         int points = 2000);

// Own samples' figure (shown.samples set) over [lo, hi] in their units: the
// curves drawn, evaluated at `points` evenly spaced x, the values there as
// a rug, the spread as a bar under the density. A curve the doubles cannot
// hold there throws numerics::ActionError (estimate::require_representable).
figure::Figure own_figure(const ShownDrawing& shown, double lo, double hi, int points);

// Rich text for a tooltip: the x of a figure and the value of each of its
// curves at the point nearest to it, in the units of the curve's panel;
// empty where no curve has a point. With own samples on a log scale
// (`origin`), the density of the logarithms the panel draws is followed by
// the density per file unit there, as the Picture's readout gives it.
QString figure_readout(const figure::Figure& figure, double x,
                       const estimate::SamplesOrigin* origin = nullptr);

// "x from 0 to 10 min; density from 0 to 0.25 1/min; ...": the axes' ranges,
// for screen readers.
QString figure_ranges(const figure::Figure& figure);
