/*
 * Computes opening positions from the available area alone, keeping no state. start_places tries
 * stacking, then side by side, then an overlapping fallback, returning at the first arrangement
 * that fits; fitted_window shrinks and centres one window. Both count the title bar into the
 * height.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace {

// The left edge of a width centred in the area, or its left edge if wider.
int centred(const QRect& area, int width) {
    return area.left() + std::max(0, (area.width() - width) / 2);
}

}  // namespace

StartPlaces start_places(const QRect& available, const QSize& main, const QSize& graphics) {
    const int main_height = title_bar_room + main.height();
    const int graphics_height = title_bar_room + graphics.height();
    const int widest = std::max(main.width(), graphics.width());
    if (main_height + graphics_height <= available.height() && widest <= available.width()) {
        const int top = available.top() + (available.height() - main_height - graphics_height) / 2;
        // Both windows share the wider one's centre line: in an area 1000 wide from 0, widths 600
        // and 400 give axis 500 and left edges 200 and 300.
        const int axis = centred(available, widest) + widest / 2;
        return {{axis - main.width() / 2, top}, {axis - graphics.width() / 2, top + main_height}};
    }
    const int gap = 8;
    const int both = main.width() + gap + graphics.width();
    const int tallest = std::max(main_height, graphics_height);
    if (both <= available.width() && tallest <= available.height()) {
        const int left = centred(available, both);
        const int top = available.top() + (available.height() - tallest) / 2;
        return {{left, top}, {left + main.width() + gap, top}};
    }
    // Too small for both: the graphics window as low as its title stays in view.
    const int lowest = available.top() + available.height() - graphics_height;
    // Without the max, a graphics window taller than the area would start above it and lose its
    // title.
    return {{centred(available, main.width()), available.top()},
            {centred(available, graphics.width()), std::max(available.top(), lowest)}};
}

QRect fitted_window(const QRect& available, const QSize& wanted) {
    const QSize room(available.width() - 2 * frame_edge_room,
                     available.height() - title_bar_room - frame_edge_room);
    // Width and height are limited separately: 600x900 wanted in 1000x800 leaves room for 984x760
    // and gives 600x760.
    const QSize size = wanted.boundedTo(room);
    const int left = available.left() + frame_edge_room + (room.width() - size.width()) / 2;
    const int top = available.top() + title_bar_room + (room.height() - size.height()) / 2;
    return {QPoint(left, top), size};
}
