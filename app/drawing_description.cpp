/*
 * Builds a file name and a spoken sentence for a drawing by reading the form's controls, the
 * stored samples and the picture's curve record at the moment of the call. The kind of action
 * picks the page and the settings worth telling. Small helpers word the parts, and the sentence
 * then gains the curves with their units and a note on columns without a value. Nothing is
 * remembered between calls, so both results fit a drawing only while the controls and the sample
 * store are still as it left them.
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
#include "numerics/curve_units.h"

namespace {

// "Two peaks" becomes "two-peaks", "(Bopp) Electron" "bopp-electron".
QString file_name_part(const QString& caption) {
    static const QRegularExpression separators("[^a-z0-9]+"), ends("^-|-$");
    // Lower case comes first, because the pattern treats capitals as separators. "(Bopp) Electron"
    // turns into "-bopp-electron" and then loses the outer hyphen; "Heat eXchanger " loses its
    // trailing one the same way. Letters outside a to z become hyphens too.
    return caption.toLower().replace(separators, "-").remove(ends);
}

// The page an action belongs to; the page in view for one that draws nothing.
int page_of(const TForm1& form, ActionKind kind) {
    // The numbers are tab positions in PageControl1, so reordering the tabs means changing them
    // here.
    switch (kind) {
        case ActionKind::discrete:
            return 0;
        case ActionKind::run:
        case ActionKind::samples:
        case ActionKind::derived:
            return 1;
        case ActionKind::continuous:
            return 2;
        default:
            return form.PageControl1->currentIndex();
    }
}

QString item_of(const RadioGroup* group) {
    const int item = group->ItemIndex();
    // ItemIndex is -1 until an item is chosen, and item(-1) would be null. Trimming matters
    // because some captions end in a space, such as "Guitar Stops ".
    return item < 0 ? TForm1::tr("no item") : group->item(item)->text().trimmed();
}

QString spread(const TrackBar* bar) { return TForm1::tr("spread %1 px").arg(bar->value()); }

// "spread 43 px, σ = 2.43 min (Silverman 2.431)": the spread of own samples
// also in the file's units, with the rule it was chosen by.
QString spread_of_samples(const TrackBar* bar, const canvas::Picture& picture) {
    const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
    // Without an origin there is no file unit to convert to, and a width below 1 would spoil the
    // division that follows.
    if (!origin || picture.width() < 1) return spread(bar);
    // The inverse of spread_position: the slider's pixels as a fraction of the width. The cast
    // also keeps this from being an integer division, which would give 0 for 43 / 532.
    const double fraction = static_cast<long double>(bar->value()) / picture.width();
    return TForm1::tr("%1, %2").arg(spread(bar), spread_words(fraction, *origin));
}

std::size_t samples_stored() {
    const std::size_t store_size = montecarlo::sample_store().size();
    // A store of 1001 slots holds 1000 samples. The test for an empty store keeps the unsigned
    // subtraction from wrapping round to a huge count.
    return store_size > 0 ? store_size - 1 : 0;  // slot 0 is unused
}

// "1000 samples", or "1000 samples from waits.csv on [0, 8] min" for own
// samples, with the support they are drawn over (in the file's units, also
// on a log scale, which is then named: "on [1, 1e9] bytes, log scale").
QString samples_in_store() {
    const QString samples = TForm1::tr("%1 samples").arg(samples_stored());
    const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
    if (!origin) return samples;
    // On a log scale the ends are kept as natural logarithms, so exp brings them back to the
    // file's units: 0 and about 20.72 become 1 and 1e9.
    const std::pair<double, double> ends =
        origin->logarithmic ? std::pair{std::exp(origin->from), std::exp(origin->to)}
                            : std::pair{origin->from, origin->to};
    // One arg call with all five texts fills the places in a single pass, so a file name that
    // contains "%2" is not itself taken for a place to fill.
    const QString text = TForm1::tr("%1 from %2 on [%3, %4] %5")
                             .arg(samples, QString::fromStdString(origin->file),
                                  QString::fromStdString(number_text::shortest(ends.first)),
                                  QString::fromStdString(number_text::shortest(ends.second)),
                                  QString::fromStdString(montecarlo::x_unit(origin)));
    return origin->logarithmic ? TForm1::tr("%1, log scale").arg(text) : text;
}

// "; running mean and running spread undefined in 120 of 532 columns, with
// no samples within reach": the curves with gaps, grouped by how many
// columns each leaves undefined; empty where every curve is whole.
QString undefined_columns(const canvas::Picture& picture) {
    // The map's order puts the smallest number of undefined columns first; names with the same
    // count keep the picture's curve order.
    std::map<std::size_t, QStringList> by_count;
    for (const canvas::Curve& curve : picture.curves()) {
        const auto gaps = static_cast<std::size_t>(
            std::count_if(curve.points.begin(), curve.points.end(),
                          [](const canvas::CurvePoint& p) { return p.is_gap(); }));
        if (gaps > 0) by_count[gaps] << QString::fromStdString(curve.name).replace('_', ' ');
    }
    QStringList parts;
    for (auto& [count, names] : by_count) {
        // Safe to take, as an entry exists only once a name was added to it. Three names read "a,
        // b and c", a single one stands alone. Taking it shortens the list, hence the loop's
        // non-const reference.
        const QString last = names.takeLast();
        const QString all =
            names.isEmpty() ? last : TForm1::tr("%1 and %2").arg(names.join(", "), last);
        parts << TForm1::tr("%1 undefined in %2 of %3 columns")
                     .arg(all)
                     .arg(count)
                     .arg(picture.width());
    }
    if (parts.isEmpty()) return {};
    return "; " + parts.join("; ") + TForm1::tr(", with no samples within reach");
}

}  // namespace

QString drawing_name(const TForm1& form, ActionKind kind) {
    const int page = page_of(form, kind);
    QStringList parts = {"kernova", file_name_part(form.PageControl1->tabText(page))};
    const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
    // Own samples win over the chosen test function: waits.csv gives
    // "kernova-monte-carlo-waits.png". With neither a file nor a chosen item the name ends after
    // the page.
    if (page == 1 && origin)
        parts << file_name_part(QFileInfo(QString::fromStdString(origin->file)).completeBaseName());
    else if (const int item = form.page_items(page)->ItemIndex(); item >= 0)
        parts << file_name_part(form.page_items(page)->item(item)->text());
    return parts.join('-') + ".png";
}

QString drawing_description(const TForm1& form, ActionKind kind, const canvas::Picture& picture) {
    QString sentence;
    switch (kind) {
        case ActionKind::discrete: {
            const int item = form.RadioGroup2->ItemIndex();
            sentence = TForm1::tr("Discrete: %1 at %2")
                           .arg(item_of(form.RadioGroup2), spread(form.TrackBar1));
            // These tests repeat what sensed_items_read says in control_ranges.h: items 0 and 1
            // read the distance, 2 and 3 the count, 4 neither. A change in the order of the items
            // has to be made in both places.
            if (item == 0 || item == 1)
                sentence += TForm1::tr(", samples distance %1 px").arg(form.TrackBar7->value());
            if (item == 2 || item == 3)
                sentence += TForm1::tr(", %1 samples").arg(form.SpinEdit3->value());
            break;
        }
        case ActionKind::continuous:
            sentence = TForm1::tr("Continuous: %1").arg(item_of(form.RadioGroup3));
            // Items 4 and 5 do not read the slider: the electron has a spread of its own and the
            // heat exchanger none. The test also lets -1 through, which reads "no item" with the
            // slider's spread.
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
            sentence = TForm1::tr("Monte Carlo: %1, at %2")
                           .arg(samples_in_store(), spread_of_samples(form.TrackBar2, picture));
            break;
        case ActionKind::derived:
            sentence = TForm1::tr("Monte Carlo: derived functions of %1 at %2")
                           .arg(samples_in_store(), spread_of_samples(form.TrackBar2, picture));
            break;
        case ActionKind::none:
        case ActionKind::reading:
            sentence = form.PageControl1->tabText(form.PageControl1->currentIndex());
            break;
    }
    // Own samples' curves with the unit their values are read in.
    const bool own_samples = kind == ActionKind::samples || kind == ActionKind::derived;
    // For the other kinds the origin stays null, even if the store has one, so their curves are
    // not given a file's units.
    const montecarlo::SamplesOrigin* origin = own_samples ? montecarlo::samples_origin() : nullptr;
    QStringList curves;
    for (const canvas::Curve& curve : picture.curves()) {
        const std::string unit = montecarlo::curve_units(curve.name, origin).unit;
        curves << QString::fromStdString(curve.name).replace('_', ' ') +
                      (unit.empty() ? QString() : " (" + QString::fromStdString(unit) + ')');
    }
    if (!curves.isEmpty()) sentence += TForm1::tr("; curves %1").arg(curves.join(", "));
    // The note on gaps brings its own "; " and is empty when no curve has any, so the full stop
    // fits either way.
    return sentence + undefined_columns(picture) + '.';
}
