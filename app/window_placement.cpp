#include "app/window_placement.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The left edge of a width centred in the area, or its left edge if wider.
int centred(const QRect& area, int width) {
    return area.left() + std::max(0, (area.width() - width) / 2);
}

// Of the positions from lo to hi, the one nearest `at`.
int nearest(int at, int lo, int hi) { return std::max(lo, std::min(at, hi)); }

// A Figure whose frame lies within `room`, as large as wanted where the room
// allows, nearest `near`; none where the room holds no Figure of the
// smallest size.
std::optional<QRect> figure_within(const QRect& room, const QSize& wanted, const QSize& smallest,
                                   const QPoint& near) {
    const QRect inner = room.marginsRemoved(frame_room);
    if (inner.width() < smallest.width() || inner.height() < smallest.height()) return {};
    const QSize size = wanted.boundedTo(inner.size());
    return QRect(QPoint(nearest(near.x(), inner.left(), inner.right() + 1 - size.width()),
                        nearest(near.y(), inner.top(), inner.bottom() + 1 - size.height())),
                 size);
}

long long area(const QRect& r) { return r.isEmpty() ? 0 : 1LL * r.width() * r.height(); }

long long distance(const QPoint& a, const QPoint& b) {
    const QPoint d = a - b;
    return 1LL * d.x() * d.x() + 1LL * d.y() * d.y();
}

// The Figure at its size fitted to the area where the main window covers the
// least of its frame: how much of a width two spans share only falls towards
// an end of the range, so the area's edges hold the least overlap.
QRect least_covered(const QRect& available, const QRect& main_frame, const QSize& wanted,
                    const QPoint& near) {
    const QSize size = fitted_window(available, wanted).size();
    const QRect inner = available.marginsRemoved(frame_room);
    const int right = inner.right() + 1 - size.width(), bottom = inner.bottom() + 1 - size.height();
    const std::array<int, 3> xs = {inner.left(), right, nearest(near.x(), inner.left(), right)};
    const std::array<int, 3> ys = {inner.top(), bottom, nearest(near.y(), inner.top(), bottom)};
    QRect best;
    long long best_overlap = -1;
    for (const int x : xs)
        for (const int y : ys) {
            const QRect place(QPoint(x, y), size);
            const long long overlap = area(place.marginsAdded(frame_room).intersected(main_frame));
            if (best_overlap < 0 || overlap < best_overlap ||
                (overlap == best_overlap &&
                 distance(place.topLeft(), near) < distance(best.topLeft(), near))) {
                best = place;
                best_overlap = overlap;
            }
        }
    return best;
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

QRect figure_place(const QRect& available, const QRect& main_frame, const QSize& wanted,
                   const QSize& smallest, const QPoint& near) {
    const QRect& a = available;
    const QRect& m = main_frame;
    // To its right, below it, to its left, above it.
    const std::array<QRect, 4> rooms = {QRect(QPoint(m.right() + 1, a.top()), a.bottomRight()),
                                        QRect(QPoint(a.left(), m.bottom() + 1), a.bottomRight()),
                                        QRect(a.topLeft(), QPoint(m.left() - 1, a.bottom())),
                                        QRect(a.topLeft(), QPoint(a.right(), m.top() - 1))};
    std::optional<QRect> best;
    for (const QRect& room : rooms) {
        const std::optional<QRect> place =
            figure_within(room.intersected(a), wanted, smallest, near);
        if (place && (!best || area(*place) > area(*best))) best = place;
    }
    return best ? *best : least_covered(available, main_frame, wanted, near);
}
