/*
 * Builds the rich text for one row of a curve table: a line for the column and x, for samples on a
 * log scale one for the value, then one for each curve that has a value or a gap there. Numbers
 * share one format, and units pass through one helper that escapes them.
 */
#include "app/readout.h"

#include <QColor>
#include <QStringList>

#include "canvas/plot.h"
#include "estimate/curve_units.h"

namespace {

// Six significant digits, so 1234567 reads 1.23457e+06.
QString number(double v) { return QString::number(v, 'g', 6); }

// " min" after a number in the file's units; nothing in the page's
// coordinates. The unit comes from the file's header: as text, not markup.
QString unit_after(const std::string& unit) {
    return unit.empty() ? QString() : ' ' + QString::fromStdString(unit).toHtmlEscaped();
}

}  // namespace

QString readout_text(const canvas::CurveTable& table, const canvas::CurveTable::Row& row,
                     const estimate::SamplesOrigin* samples) {
    QString x = QStringLiteral("column %1, x = %2").arg(row.column).arg(number(row.x));
    if (samples) x += unit_after(estimate::sample_unit(samples));
    QStringList lines = {x};
    if (samples && samples->logarithmic)
        lines << QStringLiteral("value = %1%2")
                     .arg(number(samples->value_at(row.x)), unit_after(estimate::x_unit(samples)));
    for (std::size_t k = 0; k < table.curves.size(); ++k) {
        // The row's undefined and values run parallel to table.curves, so k picks the same curve
        // in all three.
        const bool undefined = row.undefined[k];
        if (!row.values[k] && !undefined) continue;
        const auto& [curve_name, colour] = table.curves[k];
        const estimate::CurveUnits units = estimate::curve_units(curve_name, samples);
        const QString swatch = QColor::fromRgb(canvas::plot_colours[colour]).name();
        // A gap: no sample's weight reaches this column.
        const QString value =
            undefined ? QStringLiteral(": no samples within reach")
                      : QStringLiteral(" = %1%2").arg(
                            number(static_cast<double>(units.of(
                                *row.values[k], samples ? samples->value_at(row.x) : row.x))),
                            unit_after(units.unit));
        lines << QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2%3")
                     .arg(swatch, QString::fromStdString(units.name), value);
    }
    // The pre setting keeps the blanks and stops wrapping, so only the joined breaks end a line.
    return "<p style=\"white-space:pre\">" + lines.join("<br>") + "</p>";
}
