// The Discrete page's actions computed literally: every stop position
// recomputed at each use, every term of every sum one at a time in extended
// precision, every constant derived from what it stands for. The production
// module must draw the same pictures and fail at the same points.
#pragma once

#include "canvas/picture.h"

namespace oracle::discrete {

// The same entry points as the production module, on a state of their own.
// Drawing goes to the picture given to the set-up, colours included.
void discrete_setup(int samples_count, canvas::Picture& image, double spread, double distance);
void plot_comb(int item);
void plot_stop_density(int density_type, int mode);

}  // namespace oracle::discrete
