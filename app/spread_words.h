// The spread of own samples in their own units, and the words that say it:
// the loaded-samples label, the spread slider's tooltip, the figure's title,
// the description of the drawing and the "Spread" choices all read them here.
#pragma once

#include <QString>

#include "estimate/own_samples.h"
#include "numerics/bandwidth.h"

class QFontMetrics;

// The unit a spread of these samples is in: the file's ("min"), or on a log
// scale that of their logarithms ("ln min").
QString spread_unit(const estimate::SamplesOrigin& origin);

// A spread as the words give it: four significant digits.
QString spread_number(double sigma);

// A rule's bandwidth as a choice lists it: "Sheather–Jones  0.1403 min", or
// with a fallback "Sheather–Jones: Silverman (no root)  0.3351 min".
QString rule_choice(bandwidth::Rule rule, const bandwidth::Estimate& estimate, const QString& unit);

// "σ = 0.2731 min (Sheather–Jones)": the spread used, with the rule it was
// chosen by; the rule's own value where the spread has moved from it, and
// the simpler rule taken
// where it fell back.
QString spread_words(const estimate::OwnSamples& own);
// The same words in `room` pixels of a face: where they do not fit, without
// the unit and with the rule's short name ("σ = 0.2731 (SJ)"), then with that
// name cut, never a number.
QString fitted_spread_words(const estimate::OwnSamples& own, const QFontMetrics& metrics, int room);
