// What a drawing is called and how it is told: the file name proposed for
// saving it and the sentence screen readers give for it, both from the
// controls of the page whose action drew it.
#pragma once

#include <QString>

#include "app/shown_drawing.h"

class TForm1;

namespace canvas {
class Picture;
}

// "kernova-<page>-<item>.png" for the action's page and the item chosen on
// it; own samples are named after their file.
QString drawing_name(const TForm1& form, ActionKind kind);

// "Discrete: Cauchy Density at spread 100 px, 100 samples; curves exact,
// sensed.": the page, item and settings of the action, then the curves of
// the picture's record.
QString drawing_description(const TForm1& form, ActionKind kind, const canvas::Picture& picture);
