#include "app/spread_words.h"

#include "numerics/curve_units.h"

double spread_in_units(double fraction, const montecarlo::SamplesOrigin& origin) {
    return static_cast<double>(fraction * (origin.to - static_cast<long double>(origin.from)));
}

QString spread_unit(const montecarlo::SamplesOrigin& origin) {
    const QString unit = QString::fromStdString(montecarlo::x_unit(&origin));
    return origin.logarithmic ? QStringLiteral("ln(%1)").arg(unit) : unit;
}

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

QString spread_words(double fraction, const montecarlo::SamplesOrigin& origin) {
    const QString sigma = spread_number(spread_in_units(fraction, origin));
    QString words = QStringLiteral("σ = %1 %2").arg(sigma, spread_unit(origin));
    if (const auto& chosen = origin.spread_rule) {
        const QString value = spread_number(chosen->estimate.value);
        words += " (" + rule_name(chosen->rule, chosen->estimate) +
                 (value == sigma ? QString() : ' ' + value) + ')';
    }
    return words;
}
