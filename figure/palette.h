// The colours a figure draws curves in, for a page, a printer and every
// reader: the picture's colour numbers (canvas/plot.h) taken to Okabe and
// Ito's hues at lightnesses far apart, so that curves read apart in grey
// and for colour-blind readers, the density (6) black, the darkest. The
// picture itself keeps its own table.
#pragma once

#include <array>

#include "canvas/picture.h"

namespace figure {

extern const std::array<canvas::Colour, 16> print_colours;

}  // namespace figure
