// Discrete sensing: an endless comb of equally spaced samples, its Fourier
// series, and densities given by a finite row of stops (linear, Cauchy,
// guitar frets), each seen through a Gaussian of spread sigma and drawn on the
// plot picture scaled to its own maximum over the pixel grid.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "canvas/picture.h"

namespace discrete {

// Captures the picture and the parameters before every drawing: a distance of
// 0 becomes the picture width W, a count of 0 becomes 1, d = distance / n.
// Prepares the cutoff, omega = 2 pi / d and the N + 1 Fourier coefficients.
// Throws ActionError "Range check error" when N + 1 < 0 (a negative count),
// or when N + 1 is beyond the 32-bit range, and std::bad_alloc for a table
// beyond the memory budget (numerics/memory.h); a set-up that throws leaves
// the module as the last one left it. The picture is not kept beyond its life.
// Inputs the window never passes (a picture without pixels, a spread or a
// distance other than 0 that numerics::drawable_length refuses) leave the
// module without a target, as at start: the plots that follow draw nothing.
// A comb whose teeth within reach of the picture have indices beyond the
// 32-bit range is a Range check error too.
void discrete_setup(int samples_count, canvas::Picture& image, double spread, double distance);

// A curve of the page, evaluated at once at increasing, evenly spaced
// positions x (the pixel columns): value[i] belongs to x[i], rounded to a
// double. Whole columns at a time, so that the sums can share their work
// across columns and cores.
using TCurveFunc = void (*)(std::span<const double> x, std::span<double> value);

// Item 0 draws the sensed comb in red, item 1 its Fourier series in green,
// each on a cleared picture; any other item draws nothing, and so does a
// sample distance that is not positive (a negative count, which the window
// passes only with the stop densities).
void plot_comb(int item);

// The comb of unit Gaussians at every integer multiple of d.
void sensed_comb(std::span<const double> x, std::span<double> value);
// Its Fourier series, cut after N cosine terms.
void comb_fourier_series(std::span<const double> x, std::span<double> value);

// Largest of the values of a curve at x = i / W, i = 0 .. W - 1.
double grid_maximum(std::span<const double> grid);
// Draws the polyline of f over columns 0 .. W in the given colour, on a
// cleared picture if asked, scaled so that its grid maximum lands on row 0
// and the value 0 on row H, and records it under the given name. Throws
// "Floating point division by zero" when the grid maximum is 0.
void plot_scaled(TCurveFunc f, std::uint8_t colour, bool clear, const char* name);

// density_type 0 linear, 1 Cauchy, 2 guitar (any other draws nothing); mode
// 1 exact, 2 sensed, 3 both, 0 (or any other) the ticks alone. The ticks are
// shown before the curves are computed.
// The stop positions are computed once, here, and kept until the next set-up;
// more of them than the memory budget holds is std::bad_alloc, before anything
// is drawn or changed.
void plot_stop_density(int density_type, int mode);
// Position of stop i = 0 .. n for the current type and n.
double stop_position(std::int64_t i);
// Clears the picture and draws a gray tick for every stop on it, from the
// positions that plot_stop_density computed.
void draw_stops();
void exact_stop_density(std::span<const double> x, std::span<double> value);
// The stops of the last plot_stop_density seen through the Gaussian.
void sensed_stop_density(std::span<const double> x, std::span<double> value);

// Read-only views of the module state (tests).
double spread();
double sample_distance();
int samples_count();
double cutoff();
double angular_frequency();
int fourier_terms();
std::span<const double> fourier_coefficients();
int density_type();

}  // namespace discrete
