/*
 * Puts the state of the window and of a drawn picture into words: a file name and a sentence. The
 * action's kind selects the page or the branch, the page's controls supply the item and the
 * settings, the Monte Carlo store supplies the sample counts, and the picture supplies its curves
 * and their gaps. All of this is read at the moment of the call, so both functions must be called
 * while the controls and the store still match the drawing. The sentence grows clause by clause,
 * each clause bringing its own leading separator, so that one left out leaves no stray
 * punctuation.
 */
#include "app/drawing_description.h"

#include <QFileInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "app/controls.h"
#include "app/main_window.h"
#include "app/spread_words.h"
#include "canvas/picture.h"
#include "data/number_text.h"
#include "estimate/curve_units.h"
#include "numerics/montecarlo.h"

namespace {

// "Two peaks" becomes "two-peaks", "(Bopp) Electron" "bopp-electron".
QString file_name_part(const QString& caption) {
    // The pattern knows only lower case, so toLower() has to come first. A run of other characters
    // becomes a single dash, so one dash at most is left to remove at each end: "Heat eXchanger "
    // becomes "heat-exchanger-", then "heat-exchanger". Letters outside a to z count as separators
    // too.
    static const QRegularExpression separators("[^a-z0-9]+"), ends("^-|-$");
    return caption.toLower().replace(separators, "-").remove(ends);
}

// The page an action belongs to; the page in view for one that draws nothing.
int page_of(const TForm1& form, ActionKind kind) {
    switch (kind) {
        case ActionKind::discrete:
            return 0;
        case ActionKind::run:
        case ActionKind::samples:
        case ActionKind::derived:
            return 1;
        case ActionKind::continuous:
            return 2;
        // Kinds such as none and reading have no page of their own.
        default:
            return form.PageControl1->currentIndex();
    }
}

QString item_of(const RadioGroup* group) {
    const int item = group->ItemIndex();
    // With nothing chosen the index is -1 and item() would return null, so this is tested before
    // the button is used. Some captions end in a space, as "Guitar Stops " does, which trimmed()
    // takes off.
    return item < 0 ? TForm1::tr("no item") : group->item(item)->text().trimmed();
}

QString spread(const TrackBar* bar) { return TForm1::tr("spread %1 px").arg(bar->value()); }

std::size_t samples_stored() {
    const std::size_t store_size = montecarlo::sample_store().size();
    // The size is unsigned, so an empty store needs its own case: 0 - 1 would wrap to a huge
    // count. A store of 1001 slots holds 1000 samples.
    return store_size > 0 ? store_size - 1 : 0;  // slot 0 is unused
}

// "272 samples from faithful.csv, drawn from 1.1 to 5.6 min, no boundary,
// at σ = 0.3348 min (Sheather–Jones)": own samples with the range they are
// drawn over and their boundary, in the file's units (a log scale named).
QString own_samples_words(const estimate::OwnSamples& own) {
    const auto [lo, hi] = own.shown_range();
    const auto text = [&](double x) {
        // The range is converted by the origin's value_at() before it is printed, so that it reads
        // in the file's units and not in those the samples are held in.
        return QString::fromStdString(number_text::shortest(own.origin.value_at(x)));
    };
    // The file name, the limits and the unit go into one arg() call, which fills their places
    // together. In chained calls a file name containing "%3" would be taken for a placeholder and
    // filled with the next value.
    QString words = TForm1::tr("%1 samples from %2, drawn from %3 to %4 %5")
                        .arg(own.set->size())
                        .arg(QString::fromStdString(own.origin.file), text(lo), text(hi),
                             QString::fromStdString(estimate::x_unit(&own.origin)));
    if (own.origin.logarithmic) words += TForm1::tr(" on a log scale");
    if (!own.origin.weighing.empty()) words += ", " + QString::fromStdString(own.origin.weighing);
    return TForm1::tr("%1, %2, at %3")
        .arg(words, QString::fromStdString(own.boundary_words()), spread_words(own));
}

// "; running mean and running spread undefined in 120 of 532 columns, with
// no samples within reach": the curves with gaps, grouped by how many
// columns each leaves undefined; empty where every curve is whole. A gap
// is where the samples in reach weigh less than one sample at its peak.
QString undefined_columns(const canvas::Picture& picture) {
    // The map is ordered by its key, so the groups come out from the fewest undefined columns to
    // the most, and curves with equal counts share one clause.
    std::map<std::size_t, QStringList> by_count;
    for (const canvas::Curve& curve : picture.curves()) {
        const auto gaps = static_cast<std::size_t>(
            std::count_if(curve.points.begin(), curve.points.end(),
                          [](const canvas::CurvePoint& p) { return p.is_gap(); }));
        if (gaps > 0) by_count[gaps] << QString::fromStdString(curve.name).replace('_', ' ');
    }
    QStringList parts;
    for (auto& [count, names] : by_count) {
        // takeLast() removes the name from the list, so that the rest can be joined with commas:
        // three names a, b, c read "a, b and c", and a single name leaves the list empty and
        // stands alone.
        const QString last = names.takeLast();
        const QString all =
            names.isEmpty() ? last : TForm1::tr("%1 and %2").arg(names.join(", "), last);
        parts << TForm1::tr("%1 undefined in %2 of %3 columns")
                     .arg(all)
                     .arg(count)
                     .arg(picture.width());
    }
    // Without this the closing words about samples out of reach would be added to a picture that
    // has no gaps.
    if (parts.isEmpty()) return {};
    return "; " + parts.join("; ") + TForm1::tr(", with no samples within reach");
}

}  // namespace

// Joins the program's name, the page and the item with dashes. Own samples replace the chosen item
// on page 1, whichever kind was asked for; a file "a.b.csv" gives "a-b", since only the last
// suffix is dropped. If no item is chosen, the name ends with the page.
QString drawing_name(const TForm1& form, ActionKind kind) {
    const int page = page_of(form, kind);
    QStringList parts = {"kernova", file_name_part(form.PageControl1->tabText(page))};
    if (page == 1 && form.own_samples())
        parts << file_name_part(
            QFileInfo(QString::fromStdString(form.own_samples()->origin.file)).completeBaseName());
    else if (const int item = form.page_items(page)->ItemIndex(); item >= 0)
        parts << file_name_part(form.page_items(page)->item(item)->text());
    return parts.join('-') + ".png";
}

// Builds the sentence in two stages: the switch words the action and its settings, then the
// clauses that depend on the picture and on own samples are appended for every kind. A setting is
// told only where the chosen item reads it, so these tests must follow the tables in
// app/control_ranges.h when items are added or reordered.
QString drawing_description(const TForm1& form, ActionKind kind, const canvas::Picture& picture) {
    QString sentence;
    switch (kind) {
        case ActionKind::discrete: {
            const int item = form.RadioGroup2->ItemIndex();
            sentence = TForm1::tr("Discrete: %1 at %2")
                           .arg(item_of(form.RadioGroup2), spread(form.TrackBar1));
            // Items 0 and 1, the comb and its Fourier series, are spaced by the distance, and
            // items 2 and 3, the linear and Cauchy densities, read the count. Item 4 reads neither
            // and gets only the spread.
            if (item == 0 || item == 1)
                sentence += TForm1::tr(", samples distance %1 px").arg(form.TrackBar7->value());
            if (item == 2 || item == 3)
                sentence += TForm1::tr(", %1 samples").arg(form.SpinEdit3->value());
            break;
        }
        case ActionKind::continuous:
            sentence = TForm1::tr("Continuous: %1").arg(item_of(form.RadioGroup3));
            // The first four items are sensed at the slider's spread. Item 4, the electron, has a
            // spread of its own and item 5, the heat exchanger, reads none, so naming the slider's
            // value would mislead.
            if (form.RadioGroup3->ItemIndex() <= 3)
                sentence += TForm1::tr(" at %1").arg(spread(form.TrackBar3));
            break;
        case ActionKind::run:
            sentence = TForm1::tr("Monte Carlo: %1, %2 samples accepted and %3 rejected, at %4")
                           .arg(item_of(form.RadioGroup1))
                           .arg(samples_stored())
                           .arg(montecarlo::rejected_trials())
                           .arg(spread(form.TrackBar2));
            break;
        case ActionKind::samples:
        case ActionKind::derived:
            // Own samples carry their own spread, so their words come from own_samples_words();
            // the TrackBar2 value belongs only to samples drawn from a test function.
            if (const estimate::OwnSamples* own = form.own_samples())
                sentence = (kind == ActionKind::samples ? TForm1::tr("Monte Carlo: %1")
                                                        : TForm1::tr("Monte Carlo: derived "
                                                                     "functions of %1"))
                               .arg(own_samples_words(*own));
            else
                sentence = TForm1::tr("Monte Carlo: derived functions of %1 samples at %2")
                               .arg(samples_stored())
                               .arg(spread(form.TrackBar2));
            break;
        case ActionKind::none:
        case ActionKind::reading:
            sentence = form.PageControl1->tabText(form.PageControl1->currentIndex());
            break;
    }
    // Own samples' curves with the unit their values are read in.
    const bool own_samples = kind == ActionKind::samples || kind == ActionKind::derived;
    // Null for the other kinds even while own samples are loaded, so that a drawing of another
    // page or of a test function does not take its units or notes from the file.
    const estimate::OwnSamples* own = own_samples ? form.own_samples() : nullptr;
    const estimate::SamplesOrigin* origin = own ? &own->origin : nullptr;
    QStringList curves;
    for (const canvas::Curve& curve : picture.curves()) {
        const estimate::CurveUnits units = estimate::curve_units(curve.name, origin);
        // A curve whose unit is empty is named alone, without empty brackets.
        curves << QString::fromStdString(units.name).replace('_', ' ') +
                      (units.unit.empty() ? QString()
                                          : " (" + QString::fromStdString(units.unit) + ')');
    }
    if (!curves.isEmpty()) sentence += TForm1::tr("; curves %1").arg(curves.join(", "));
    sentence += undefined_columns(picture);
    // Told only for the derived curves and only when at least one column was clipped, so that a
    // listener knows those zeros are not estimates.
    if (own && kind == ActionKind::derived && form.own_clipped_columns() > 0)
        sentence += TForm1::tr(
                        "; density drawn as 0 where the linear boundary kernel is "
                        "negative, in %1 of %2 columns")
                        .arg(form.own_clipped_columns())
                        .arg(picture.width());
    if (own && !own->rounding_note().empty())
        sentence += "; " + QString::fromStdString(own->rounding_note());
    // The full stop is added only here, because each clause above may be the last.
    return sentence + '.';
}
