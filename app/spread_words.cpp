/*
 * Puts the spread of own samples into words, with its unit and the rule that chose it. The full
 * and the fitted text are both built by words_with and differ only in the unit and the form of the
 * rule's name, so their numbers agree. Nothing is kept between calls.
 */
#include "app/spread_words.h"

#include <QFontMetrics>

#include "estimate/curve_units.h"

QString spread_unit(const estimate::SamplesOrigin& origin) {
    return QString::fromStdString(estimate::sample_unit(&origin));
}

// Large values turn to exponents: 0.27314 gives "0.2731", 12345.6 gives "1.235e+04".
QString spread_number(double sigma) { return QString::number(sigma, 'g', 4); }

namespace {

// "Sheather–Jones", or "Sheather–Jones: Silverman (no root)".
QString rule_name(bandwidth::Rule rule, const bandwidth::Estimate& estimate) {
    QString name = QString::fromUtf8(bandwidth::name(rule));
    if (!estimate.fallback.empty()) name += ": " + QString::fromStdString(estimate.fallback);
    return name;
}

}  // namespace

QString rule_choice(bandwidth::Rule rule, const bandwidth::Estimate& estimate,
                    const QString& unit) {
    return QStringLiteral("%1  %2 %3")
        .arg(rule_name(rule, estimate), spread_number(estimate.value), unit);
}

namespace {

// The words with the rule's name as given; none where no rule chose the spread.
QString words_with(const estimate::OwnSamples& own, bool with_unit, const QString& name) {
    const QString sigma = spread_number(own.spread);
    QString words = QStringLiteral("σ = %1").arg(sigma);
    if (with_unit) words += ' ' + spread_unit(own.origin);
    if (const auto& chosen = own.origin.spread_rule) {
        // Compared as printed, not as doubles: 0.27312 against a rule's 0.27309 both read
        // "0.2731", so the value is not repeated; a spread moved to 0.3 gives "(Sheather–Jones
        // 0.2731)".
        const QString value = spread_number(chosen->estimate.value);
        words += " (" + name + (value == sigma ? QString() : ' ' + value) + ')';
    }
    return words;
}

QString chosen_name(const estimate::SamplesOrigin& origin) {
    const auto& chosen = origin.spread_rule;
    return chosen ? rule_name(chosen->rule, chosen->estimate) : QString();
}

// The rule's name as a narrow place gives it: "SJ" for Sheather–Jones.
QString short_name(const estimate::SamplesOrigin& origin) {
    const auto& chosen = origin.spread_rule;
    if (!chosen) return {};
    // Indexed by the enumerator's value, so the names must follow the order of bandwidth::Rule and
    // grow with it.
    static const char* const names[] = {"Scott", "Silverman", "SJ", "improved SJ", "CV"};
    QString name = names[static_cast<int>(chosen->rule)];
    if (!chosen->estimate.fallback.empty())
        name += ": " + QString::fromStdString(chosen->estimate.fallback);
    return name;
}

}  // namespace

QString spread_words(const estimate::OwnSamples& own) {
    return words_with(own, true, chosen_name(own.origin));
}

QString fitted_spread_words(const estimate::OwnSamples& own, const QFontMetrics& metrics,
                            int room) {
    const QString whole = words_with(own, true, chosen_name(own.origin));
    if (metrics.horizontalAdvance(whole) <= room) return whole;
    const QString name = short_name(own.origin);
    const QString unitless = words_with(own, false, name);
    const int over = metrics.horizontalAdvance(unitless) - room;
    // Words that fit come back unchanged; without a rule there is no name to shorten, so the end
    // is cut.
    if (over <= 0 || name.isEmpty()) return metrics.elidedText(unitless, Qt::ElideRight, room);
    // The name alone gives up the excess: with 130 pixels of words in a room of 100, a name of 60
    // is cut to 30. The last elision handles words still too wide.
    const QString shortened =
        metrics.elidedText(name, Qt::ElideRight, metrics.horizontalAdvance(name) - over);
    return metrics.elidedText(words_with(own, false, shortened), Qt::ElideRight, room);
}
