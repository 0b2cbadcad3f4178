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
// Antialiased lines, and texts as text (selectable in SVG and PDF).
void paint_scene(QPainter& painter, const figure::Scene& scene);
