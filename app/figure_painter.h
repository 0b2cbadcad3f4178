// Draws a laid-out figure with a QPainter, on a window, an image, an SVG or
// a PDF alike, and measures its texts with the font it draws them in.
#pragma once

#include <QFont>
#include <QPainter>

#include "figure/figure.h"

// The font every text of a figure is drawn in, at the scene's sizes.
QFont figure_font();
// Text widths as paint_scene will draw them on `device`.
figure::TextWidth figure_text_width(QPaintDevice* device);
// The size, in the scene's units, a text of `size` is drawn in on `device`:
// a face is set at whole device pixels, so at whole points on a 72-dpi one.
double figure_drawn_size(double size, QPaintDevice* device);
// Antialiased lines, and texts as text (selectable in SVG and PDF).
void paint_scene(QPainter& painter, const figure::Scene& scene);
