// What the window's choices are built from: the items of the three radio
// groups, and the range, start and arrow step of every slider and spin edit.
// The controls are made from these, and the command line's options take the
// same items and ranges.
#pragma once

#include <array>
#include <climits>

struct ControlRange {
    int low, high, start, step;
};

namespace page_controls {

// "Discrete"
inline constexpr std::array<const char*, 5> sensed_items = {
    "Constant Density", "Its Fourier Series", "Linear Density", "Cauchy Density", "Guitar Stops "};
inline constexpr ControlRange discrete_spread{1, 300, 100, 1};   // TrackBar1
inline constexpr ControlRange samples_distance{1, 500, 300, 1};  // TrackBar7
// No bounds: the count steps down through 0 into negative values.
inline constexpr ControlRange stops_count{INT_MIN, INT_MAX, 100, 10};  // SpinEdit3

// "Monte Carlo"
inline constexpr std::array<const char*, 2> test_functions = {"Two peaks", "More peaks"};
inline constexpr ControlRange monte_carlo_spread{1, 100, 10, 1};     // TrackBar2
inline constexpr ControlRange samples_count{100, 10000, 1000, 100};  // SpinEdit2

// "Continuous"
inline constexpr std::array<const char*, 6> continuous_items = {
    "Delta Function",          "Heaviside Function", "Broken Straight Line",
    "Differentiable Function", "(Bopp) Electron",    "Heat eXchanger "};
inline constexpr ControlRange continuous_spread{1, 250, 50, 10};  // TrackBar3

}  // namespace page_controls
