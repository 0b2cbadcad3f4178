/*
 * Turns a spread held as a fraction of the support into text with its unit and rule. The full and
 * the fitted wording share one builder, which takes the rule's name from its caller, so a shorter
 * name or a missing unit never changes how the numbers are formed. Nothing is stored here: each
 * call reads the origin it is given.
 */
#include "app/spread_words.h"

#include <QFontMetrics>

#include "numerics/curve_units.h"

double spread_in_units(double fraction, const montecarlo::SamplesOrigin& origin) {
    // The subtraction and product are done in long double and rounded once at the end, where that
    // type is wider than double.
    return static_cast<double>(fraction * (origin.to - static_cast<long double>(origin.from)));
}

QString spread_unit(const montecarlo::SamplesOrigin& origin) {
    return QString::fromStdString(montecarlo::sample_unit(&origin));
}

// Trailing zeros go and large values turn to exponents: 0.2740 gives 0.274, 12345.6 gives
// 1.235e+04.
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
    // One arg call fills all three places at once, so a percent sign and digit inside a unit are
    // not replaced in turn.
    return QStringLiteral("%1  %2 %3")
        .arg(rule_name(rule, estimate), spread_number(estimate.value), unit);
}

namespace {

// The words with the rule's name as given; none where no rule chose the spread.
QString words_with(double fraction, const montecarlo::SamplesOrigin& origin, bool with_unit,
                   const QString& name) {
    const QString sigma = spread_number(spread_in_units(fraction, origin));
    QString words = QStringLiteral("σ = %1").arg(sigma);
    if (with_unit) words += ' ' + spread_unit(origin);
    if (const auto& chosen = origin.spread_rule) {
        // Compared as rounded text, not as doubles: 0.27312 and 0.27308 both read 0.2731, so the
        // value is left out.
        const QString value = spread_number(chosen->estimate.value);
        words += " (" + name + (value == sigma ? QString() : ' ' + value) + ')';
    }
    return words;
}

QString chosen_name(const montecarlo::SamplesOrigin& origin) {
    const auto& chosen = origin.spread_rule;
    return chosen ? rule_name(chosen->rule, chosen->estimate) : QString();
}

// The rule's name as a narrow place gives it: "SJ" for Sheather–Jones.
QString short_name(const montecarlo::SamplesOrigin& origin) {
    const auto& chosen = origin.spread_rule;
    if (!chosen) return {};
    static const char* const names[] = {"Scott", "Silverman", "SJ", "improved SJ", "CV"};
    // Indexed by the enumerator's value, so the list must keep the order of bandwidth::Rule and
    // grow with it.
    QString name = names[static_cast<int>(chosen->rule)];
    if (!chosen->estimate.fallback.empty())
        name += ": " + QString::fromStdString(chosen->estimate.fallback);
    return name;
}

}  // namespace

QString spread_words(double fraction, const montecarlo::SamplesOrigin& origin) {
    return words_with(fraction, origin, true, chosen_name(origin));
}

QString fitted_spread_words(double fraction, const montecarlo::SamplesOrigin& origin,
                            const QFontMetrics& metrics, int room) {
    const QString whole = words_with(fraction, origin, true, chosen_name(origin));
    if (metrics.horizontalAdvance(whole) <= room) return whole;
    const QString name = short_name(origin);
    const QString unitless = words_with(fraction, origin, false, name);
    const int over = metrics.horizontalAdvance(unitless) - room;
    if (over <= 0 || name.isEmpty()) return metrics.elidedText(unitless, Qt::ElideRight, room);
    // The name alone gives up the excess: with room 120, words 150 wide and a name of 60, it is
    // cut to 30.
    const QString shortened =
        metrics.elidedText(name, Qt::ElideRight, metrics.horizontalAdvance(name) - over);
    return metrics.elidedText(words_with(fraction, origin, false, shortened), Qt::ElideRight, room);
}
