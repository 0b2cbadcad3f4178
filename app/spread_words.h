// The spread of own samples in their own units, and the words that say it:
// the loaded-samples label, the spread slider's tooltip, the figure's title,
// the description of the drawing and the "Spread" choices all read them here.
#pragma once

#include <QString>

#include "numerics/bandwidth.h"
#include "numerics/montecarlo.h"

class QFontMetrics;

// σ in the samples' units for a spread given as a fraction of the picture's
// width (a slider position over the width): the fraction times the
// support's length.
double spread_in_units(double fraction, const montecarlo::SamplesOrigin& origin);

// The unit a spread of these samples is in: the file's ("min"), or on a log
// scale that of their logarithms ("ln(min)").
QString spread_unit(const montecarlo::SamplesOrigin& origin);

// A spread as the words give it: four significant digits.
QString spread_number(double sigma);

// A rule's bandwidth as a choice lists it: "Sheather–Jones  0.1403 min", or
// with a fallback "Sheather–Jones: Silverman (no root)  0.3351 min".
QString rule_choice(bandwidth::Rule rule, const bandwidth::Estimate& estimate, const QString& unit);

// "σ = 0.274 min (Sheather–Jones 0.2731)": the spread at a fraction of the
// picture's width, with the rule it was chosen by; the rule's own value
// only where it reads differently (the slider's positions are whole pixels,
// and its ends clamp), and the simpler rule taken where it fell back.
QString spread_words(double fraction, const montecarlo::SamplesOrigin& origin);
// The same words in `room` pixels of a face: where they do not fit, without
// the unit and with the rule's short name ("σ = 0.274 (SJ 0.2731)"), then
// with that name cut, never a number.
QString fitted_spread_words(double fraction, const montecarlo::SamplesOrigin& origin,
                            const QFontMetrics& metrics, int room);
