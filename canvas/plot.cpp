/*
 * Sets the pen from a fixed table of sixteen colours, wipes the picture and draws tick marks.
 * Wiping and ticks both pick their pen through set_colour. Neither restores the earlier pen: it
 * stays black after a wipe and gray after ticks.
 */
#include "canvas/plot.h"

#include <cassert>

namespace canvas {

const std::array<Colour, 16> plot_colours = {
    rgb(255, 0, 0),      // 0 red
    rgb(0, 128, 0),      // 1 green
    rgb(255, 255, 0),    // 2 yellow
    rgb(0, 0, 255),      // 3 blue
    rgb(255, 255, 255),  // 4 white
    rgb(128, 128, 128),  // 5 gray
    rgb(255, 0, 255),    // 6 fuchsia
    rgb(0, 128, 128),    // 7 teal
    rgb(0, 0, 128),      // 8 navy
    rgb(128, 0, 0),      // 9 maroon
    rgb(0, 255, 0),      // 10 lime
    rgb(128, 128, 0),    // 11 olive
    rgb(128, 0, 128),    // 12 purple
    rgb(192, 192, 192),  // 13 silver
    rgb(0, 255, 255),    // 14 aqua
    rgb(0, 0, 0),        // 15 black
};

void set_colour(Picture& picture, std::uint8_t number) {
    assert(number < plot_colours.size());
    picture.set_pen_colour(plot_colours[number]);
}

void clear_plot(Picture& picture) {
    picture.fill_rect(0, 0, picture.width(), picture.height());
    set_colour(picture, 15);
}

void draw_ticks(Picture& picture, int height, std::span<const int> columns) {
    set_colour(picture, 5);
    for (const int column : columns) {
        picture.move_to(column, height - 1);
        // The end pixel is left out: with height 100 the tick covers rows 99 to 94.
        picture.line_to(column, height - 7);
    }
}

}  // namespace canvas
