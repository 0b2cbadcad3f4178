// What the window's choices are built from: the items of the three radio
// groups, and the range, start and arrow step of every slider and spin edit.
// The controls are made from these, and the command line's options take the
// same items and ranges. Beside each page's items, the settings each item's
// action reads: the command line refuses a setting the chosen item ignores.
#pragma once

#include <array>
#include <climits>

struct ControlRange {
    int low, high, start, step;
};

namespace page_controls {

// The settings of a page, as bits of what an item reads.
enum Setting : unsigned { spread = 1, distance = 2, count = 4, exact = 8, sense = 16 };

// "Discrete"
inline constexpr std::array<const char*, 5> sensed_items = {
    "Constant Density", "Its Fourier Series", "Linear Density", "Cauchy Density", "Guitar Stops "};
inline constexpr ControlRange discrete_spread{1, 300, 100, 1};   // TrackBar1
inline constexpr ControlRange samples_distance{1, 500, 300, 1};  // TrackBar7
// No bounds: the count steps down through 0 into negative values.
inline constexpr ControlRange stops_count{INT_MIN, INT_MAX, 100, 10};  // SpinEdit3
// The comb and its series are spaced by the distance; the stops count only
// for the linear and Cauchy densities; the comb draws no stop density, so it
// reads neither curve's box.
inline constexpr std::array<unsigned, sensed_items.size()> sensed_items_read = {
    spread | distance, spread | distance, spread | count | exact | sense,
    spread | count | exact | sense, spread | exact | sense};

// "Monte Carlo"
inline constexpr std::array<const char*, 2> test_functions = {"Two peaks", "More peaks"};
inline constexpr ControlRange monte_carlo_spread{1, 100, 10, 1};     // TrackBar2
inline constexpr ControlRange samples_count{100, 10000, 1000, 100};  // SpinEdit2
// The spread of own samples, in its place while they are loaded: a ratio
// step of about 2 % a position, from 1e-6 of the values' range (position 0)
// to 10 times it, so that a drag covers the whole range and the arrow keys
// fine-tune it.
inline constexpr ControlRange own_spread{0, 814, 0, 1};
inline constexpr std::array<unsigned, test_functions.size()> test_functions_read = {spread | count,
                                                                                    spread | count};

// "Continuous"
inline constexpr std::array<const char*, 6> continuous_items = {
    "Delta Function",          "Heaviside Function", "Broken Straight Line",
    "Differentiable Function", "(Bopp) Electron",    "Heat eXchanger "};
inline constexpr ControlRange continuous_spread{1, 250, 50, 10};  // TrackBar3
// The electron is sensed at a spread of its own; the heat exchanger draws nothing.
inline constexpr std::array<unsigned, continuous_items.size()> continuous_items_read = {
    spread | exact | sense, spread | exact | sense, spread | exact | sense,
    spread | exact | sense, exact | sense,          0};

}  // namespace page_controls
