// The Discrete page's actions computed literally: every stop position
// recomputed at each use, every term of every sum one at a time in extended
// precision, every constant derived from what it stands for. The production
// module must draw the same pictures, hold the same numbers and fail at the
// same points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/picture.h"

namespace oracle::discrete {

// The same entry points as the production module, on a state of their own.
// Drawing goes to the picture given to the set-up, colours included.
void discrete_setup(int samples_count, canvas::Picture& image, double spread, double distance);
void plot_comb(int item);
void plot_stop_density(int density_type, int mode);

// A curve as this module drew it: the name and colour number the program
// gives it, and for each column i = 0 .. W its position, its value and the
// row of its vertex.
struct DrawnCurve {
    std::string name;
    std::uint8_t colour = 0;
    std::vector<double> x;
    std::vector<double> value;
    std::vector<int> row;
};

// The curves this module drew on the picture since it last filled it whole,
// in drawing order: a press that fails before it clears leaves the earlier
// ones. None on a picture it has not filled.
std::vector<DrawnCurve> drawn_curves(const canvas::Picture& picture);

}  // namespace oracle::discrete
