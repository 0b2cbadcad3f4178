// Discrete sensing: an endless comb of equally spaced samples, its Fourier
// series, and densities given by a finite row of stops (linear, Cauchy,
// guitar frets), each seen through a Gaussian of spread sigma and drawn on the
// plot picture scaled to its own maximum over the pixel grid.
#pragma once

#include <cstdint>
#include <span>

#include "canvas/picture.h"
#include "numerics/real.h"

namespace discrete {

// Captures the picture and the parameters before every drawing: a distance of
// 0 becomes the picture width W, a count of 0 becomes 1, d = distance / n.
// Prepares the cutoff, omega = 2 pi / d and the N + 1 Fourier coefficients.
// Throws ActionError "Range check error" when N + 1 < 0 (a negative count).
void discrete_setup(int samples_count, canvas::Picture& image, double spread, double distance);

// Item 0 draws the sensed comb in red, item 1 its Fourier series in green,
// each on a cleared picture; any other item draws nothing.
void plot_comb(int item);

// The comb of unit Gaussians at every integer multiple of d.
long double sensed_comb(double x);
// Its Fourier series, cut after N cosine terms.
long double comb_fourier_series(double x);

// Largest value of f at x = i / W, i = 0 .. W - 1.
double grid_maximum(numerics::TRealFunc f);
// Draws f as a polyline over columns 0 .. W, scaled so that its grid maximum
// lands on row 0 and the value 0 on row H. Throws "Floating point division by
// zero" when the grid maximum is 0.
void plot_scaled(numerics::TRealFunc f, std::uint8_t colour, bool clear);

// density_type 0 linear, 1 Cauchy, 2 guitar; mode 1 exact, 2 sensed, 3 both,
// 0 the ticks alone. The ticks are shown before the curves are computed.
void plot_stop_density(int density_type, int mode);
// Position of stop i = 0 .. n for the current type and n.
double stop_position(std::int64_t i);
// Clears the picture and draws a gray tick for every stop on it.
void draw_stops();
long double exact_stop_density(double x);
long double sensed_stop_density(double x);

// Read-only views of the module state (tests).
double spread();
double sample_distance();
int samples_count();
double cutoff();
double angular_frequency();
int fourier_terms();
std::span<const double> fourier_coefficients();
int density_type();
// Back to the state at program start (tests).
void reset();

}  // namespace discrete
