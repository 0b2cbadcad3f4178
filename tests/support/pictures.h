// Looking at pictures in tests: their pixels, and a picture that the colour
// primitives act on while a test runs.
#pragma once

#include <algorithm>
#include <vector>

#include "canvas/picture.h"
#include "canvas/plot.h"

namespace test_support {

inline std::vector<canvas::Colour> pixels_of(const canvas::Picture& p) {
    return {p.bits(), p.bits() + static_cast<std::size_t>(p.width()) * p.height()};
}

inline int count_of(const canvas::Picture& p, canvas::Colour c) {
    const auto pixels = pixels_of(p);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), c));
}

// A picture of the design size that set_colour and clear_plot act on for as
// long as it lives.
struct PlotPicture {
    canvas::Picture picture{532, 286};
    PlotPicture() { canvas::set_plot_picture(&picture); }
    ~PlotPicture() { canvas::set_plot_picture(nullptr); }
    PlotPicture(const PlotPicture&) = delete;
    PlotPicture& operator=(const PlotPicture&) = delete;
};

}  // namespace test_support
