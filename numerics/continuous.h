// The "Continuous" page's computations: four test functions drawn exactly and
// sensed through a Gaussian of spread sigma, the inverse-square field of the
// electron sensed through a Gaussian of spread 1, and the critical mass flow
// of the heat exchanger.
#pragma once

#include <array>

#include "canvas/picture.h"

namespace continuous {

// Captures the picture and its current size; every plot of the page uses it
// for as long as the picture lives, and draws nothing once it is gone.
void cont_set_target(canvas::Picture& image);

// Draws one curve of 201 points over what the picture holds, and records
// it (as "exact" or "sensed", x from -1 to 1). Odd types are
// exact (black), even types sensed (green): 1, 2 parabola; 3, 4 broken line;
// 5, 6 step; 7, 8 delta. Another type, a spread that is not drawable
// (numerics::drawable_length) or no target (none captured, or a picture
// without pixels) draws nothing.
void plot_continuous(int type, double spread);

// Clears the picture, draws the tick marks, then the sensed and asymptotic
// curves (sensed) and the exact one (exact), in that order, recording each
// under that name with x = r. Without a target it draws nothing.
void plot_electron(bool exact, bool sensed);

inline constexpr int electron_range = 8;
inline constexpr int electron_points_per_unit = 5;
inline constexpr int electron_table_steps = 240;
using TElectronTable = std::array<double, electron_table_steps + 1>;

// The exponential-integral table that plot_electron builds at every call:
// index k from 1 to 240 holds E1((k h)^2 / 2) - E1(18) with h = 0.025, summed
// from the far end; index 0 is unused and zero.
TElectronTable electron_table();

// The sensed field at distance r, exp(-r^2/2) times the sum over the table of
// T_k 2 cosh(r c_k) h: K times the mean of 1/|y|^2 over a unit Gaussian at
// distance r, cut off at |y| = 6. The first term weighs 1.5 h.
double electron_sensed(const TElectronTable& table, double r);

// The heat exchanger's critical mass flow in kg/s.
double critical_mass_flow();

}  // namespace continuous
