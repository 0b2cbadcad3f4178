// A laid-out figure written as an SVG document by hand, so that every
// renderer (a browser, librsvg, Inkscape) draws it as the figure's painter
// does: each text one <text> element that the renderer sets itself, in the
// painter's face and size, anchored where the painter anchors it, and
// escaped; the lines as polylines of their colour and width.
#pragma once

#include <string>
#include <string_view>

#include "figure/figure.h"

namespace figure {

// One user unit per unit of the scene, the document's width and height
// those units as points (the scene laid out in points reads at the size a
// PDF of it has); `font_family` is the face the texts were measured in.
std::string svg_document(const Scene& scene, std::string_view title, std::string_view description,
                         std::string_view font_family);

}  // namespace figure
