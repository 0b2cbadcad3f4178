#include "figure/palette.h"

namespace figure {

namespace {

constexpr canvas::Colour kBlue = canvas::rgb(0, 50, 120);
constexpr canvas::Colour kBluishGreen = canvas::rgb(0, 115, 80);
constexpr canvas::Colour kVermillion = canvas::rgb(220, 95, 0);
constexpr canvas::Colour kOrange = canvas::rgb(235, 180, 50);

}  // namespace

// The Monte Carlo page's five derived functions (6 to 10) keep lightness
// 0, 22, 42, 55 and 76 (CIE L*); the other pages' curves share those hues.
const std::array<canvas::Colour, 16> print_colours = {
    kVermillion,                 // 0 red
    kBluishGreen,                // 1 green
    kOrange,                     // 2 yellow
    kBlue,                       // 3 blue
    canvas::kWhite,              // 4 white
    canvas::rgb(120, 120, 120),  // 5 gray
    canvas::kBlack,              // 6 fuchsia: the density
    kBlue,                       // 7 teal: the running mean
    kBluishGreen,                // 8 navy: the running spread
    kVermillion,                 // 9 maroon: the first derivative
    kOrange,                     // 10 lime: the second derivative
    canvas::rgb(130, 115, 0),    // 11 olive
    canvas::rgb(204, 121, 167),  // 12 purple: reddish purple
    canvas::rgb(170, 170, 170),  // 13 silver
    canvas::rgb(86, 180, 233),   // 14 aqua: sky blue
    canvas::kBlack,              // 15 black
};

}  // namespace figure
