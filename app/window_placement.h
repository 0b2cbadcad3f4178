// Where the two windows open: both whole and neither over the other, since
// the main window stays on top of the graphics window.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

struct StartPlaces {
    QPoint main, graphics;  // top-left corners of the windows' frames
};

// Room left for a title bar above each window: the frames are not known
// before the windows are shown, and most window managers draw one of about
// this height.
inline constexpr int title_bar_room = 32;
// Room left for the frame's edges on the other sides.
inline constexpr int frame_edge_room = 8;
// A window's frame about its own geometry, before the window manager says.
inline constexpr QMargins frame_room(frame_edge_room, title_bar_room, frame_edge_room,
                                     frame_edge_room);

// The main window above the graphics window, the pair centred in the
// screen's available area; side by side where the area is too low for that;
// where it is too small for both, stacked from its top and bottom edges, so
// that they overlap as little as the area allows.
StartPlaces start_places(const QRect& available, const QSize& main, const QSize& graphics);

// A window of the size it asks for where the available area has room,
// smaller where not, so that its frame stays whole; centred in the area.
// The window's own geometry, without its frame.
QRect fitted_window(const QRect& available, const QSize& wanted);

// Where the Figure opens, its own geometry: whole in the available area and
// clear of the main window's frame, which stays on top: to its right, below
// it, to its left or above it, wherever the largest Figure fits, at the size
// wanted where that room allows and smaller where not, nearest `near` (its
// top-left corner now). Where no room beside the main window holds the
// smallest Figure, it opens at the size wanted, fitted to the area, where the
// main window covers the least of it.
QRect figure_place(const QRect& available, const QRect& main_frame, const QSize& wanted,
                   const QSize& smallest, const QPoint& near);
