// The colour table and the two drawing primitives every computation shares.
// They act on the plot picture, the one the graphics window shows; tests
// point them at a picture of their own.
#pragma once

#include <array>
#include <cstdint>

#include "canvas/picture.h"

namespace canvas {

// Indexed by colour number 0..15.
extern const std::array<Colour, 16> plot_colours;

// The picture that set_colour and clear_plot act on; nullptr detaches it.
void set_plot_picture(Picture* picture);
Picture* plot_picture();

// Selects plot_colours[number] as the pen colour. Callers pass 0..15.
void set_colour(std::uint8_t number);
// Makes the whole picture white and the pen black.
void clear_plot();

}  // namespace canvas
