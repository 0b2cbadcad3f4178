// The figure of what the picture shows, made from the picture's record of
// values (never from its pixels) and from what drew it: positions in the
// file's units for own samples, else in the page's own coordinates; one
// panel per kind of curve, curves of one unit sharing it; the store's
// samples as a rug and the spread as a bar.
#pragma once

#include <QString>

#include "app/shown_drawing.h"
#include "canvas/picture.h"
#include "figure/figure.h"

// The figure of `picture`, drawn by the action `shown` tells of; the Monte
// Carlo actions also read the sample store and the spread of its sums.
figure::Figure figure_of(const canvas::Picture& picture, const ShownDrawing& shown);

// Rich text for a tooltip: the x of a figure and the value of each of its
// curves at the point nearest to it, in the units of the curve's panel;
// empty where no curve has a point.
QString figure_readout(const figure::Figure& figure, double x);

// "x from 0 to 10 min; density from 0 to 0.25 1/min; ...": the axes' ranges,
// for screen readers.
QString figure_ranges(const figure::Figure& figure);
