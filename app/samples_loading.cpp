// Own samples into the store: "Open Samples…", a file dropped on either
// window or named on the command line, and the label that says which file's
// samples the store holds.
#include <QAction>
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "app/spread_words.h"
#include "data/number_text.h"
#include "data/samples_reader.h"
#include "numerics/bandwidth.h"
#include "numerics/montecarlo.h"

namespace {

samples_reader::Table read_table(const QString& path, bool decimal_comma) {
    return samples_reader::read(QFile::encodeName(path).toStdString(), {decimal_comma});
}

}  // namespace

void TForm1::add_samples_action() {
    open_samples_action = new QAction(tr("Open Samples…"), this);
    open_samples_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addAction(open_samples_action);
    setAcceptDrops(true);
    choose_samples_file_ = [this] {
        return QFileDialog::getOpenFileName(
            this, tr("Open Samples"), QString(),
            tr("Samples (*.csv *.tsv *.txt *.dat *.gz);;All files (*)"));
    };
    ask_samples_ = [this](const samples_reader::Table& table,
                          const SamplesOptions& last) -> std::optional<SamplesOptions> {
        SamplesDialog dialog(table, this, last);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.options();
    };
}

void TForm1::open_samples() {
    const QString path = choose_samples_file_();
    if (!path.isEmpty()) open_file(path);
}

void TForm1::open_file(const QString& path) {
    // A file that fails with points but reads with decimal commas is offered
    // so, with "Decimal comma" ticked; changing that box reads it again.
    bool decimal_comma = false, chosen = false;
    SamplesOptions last;
    for (;;) {
        samples_reader::Table table;
        // A file without a column to offer says why before any dialog.
        const auto failure = run_action(ActionKind::reading, [&] {
            try {
                table = read_table(path, decimal_comma);
                samples_reader::choose(table);
            } catch (const samples_reader::FileError& first) {
                if (chosen) throw;
                try {
                    table = read_table(path, true);
                    samples_reader::choose(table);
                } catch (const samples_reader::FileError&) {
                    throw first;
                }
            }
        });
        if (failure) return;
        const std::optional<SamplesOptions> options = ask_samples_(table, last);
        if (!options) return;
        if (options->decimal_comma != table.decimal_comma) {
            last = *options;
            decimal_comma = options->decimal_comma;
            chosen = true;
            continue;
        }
        run_action(ActionKind::samples, [&] { use_column(table, *options); });
        return;
    }
}

std::optional<QString> TForm1::load_file(const QString& path, const SamplesOptions& options) {
    return run_action(ActionKind::samples, [&] {
        samples_reader::Table table = read_table(path, options.decimal_comma);
        // What the file may mean otherwise, said on standard error to whoever
        // named it there.
        std::string taken;
        if (!options.index && !options.named_column.empty())
            samples_reader::choose(table, options.named_column, &taken);
        for (const std::string& warning : {samples_reader::decimal_comma_warning(table), taken})
            if (!warning.empty()) std::fprintf(stderr, "kernova: %s\n", warning.c_str());
        use_column(table, options);
    });
}

// Everything that can refuse the file is asked first, and the store is
// filled and summed aside; only then do the page, the spread and the label
// change. The spread starts at the chosen rule's bandwidth, or at a value
// given in the samples' units; with neither, at the rule-of-thumb bandwidth,
// said as Silverman's rule.
void TForm1::use_column(samples_reader::Table& table, const SamplesOptions& options) {
    const std::size_t column =
        options.index ? *options.index : samples_reader::choose(table, options.named_column);
    std::string name = table.columns[column].name;
    if (options.logarithmic) samples_reader::check_positive(table, column);
    samples_reader::Samples samples = samples_reader::take_sorted(table, column);
    // The support is given in the file's units, on a log scale too.
    double a = options.from.value_or(samples.smallest());
    double b = options.to.value_or(samples.largest());
    samples_reader::check_support(samples, a, b);
    if (options.logarithmic) samples_reader::take_logarithms(samples, a, b);

    std::optional<montecarlo::SpreadRule> rule;
    double h = 0;
    if (options.spread_value) {
        h = *options.spread_value;
    } else {
        const bandwidth::Rule chosen = options.spread_rule.value_or(bandwidth::Rule::silverman);
        rule = montecarlo::SpreadRule{chosen, bandwidth::estimate(chosen, samples.sorted, b - a)};
        h = rule->estimate.value;  // Silverman's: the rule of thumb, to the bit
    }
    montecarlo::SamplesOrigin origin{
        samples.file, std::move(name), column + 1, samples.missing, a, b, options.logarithmic};
    origin.spread_rule = std::move(rule);
    const int nearest = spread_position(h, a, b, Form2->graphics_width);
    const int low = TrackBar2->minimum(), high = TrackBar2->maximum();
    if (options.spread_value && (nearest < low || nearest > high))
        throw SpreadOutsideRange{
            tr("%1 lies outside the spread's range %2 to %3 %4 for this file")
                .arg(QString::fromStdString(number_text::shortest(h)),
                     spread_number(spread_in_units(track_fraction(low), origin)),
                     spread_number(spread_in_units(track_fraction(high), origin)),
                     spread_unit(origin))};
    const int position = std::clamp(nearest, low, high);
    montecarlo::mc_set_target(Form2->Image1->picture());
    montecarlo::store_own_samples(std::move(samples.sorted), std::move(origin),
                                  track_fraction(position));
    spread_choices_.clear();

    PageControl1->setCurrentWidget(TabSheet2);
    TrackBar2->setValue(position);
    ui_flags[enable_display_derived] = true;
}

bool TForm1::samples_from_file() { return montecarlo::samples_origin() != nullptr; }

// The file, the column by number and name ("column 2, score", or "column 2"
// without a header; "column 2, score (log)" on a log scale), the count, and
// the spread in the samples' units, each line cut to the label's width. The
// spread line and the slider's tooltip follow the slider as it moves.
void TForm1::show_loaded_samples() {
    const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
    spread_menu->menuAction()->setVisible(origin != nullptr);
    if (!origin) {
        loaded_samples->hide();
        TrackBar2->setToolTip(monte_carlo_spread_tip());
        TrackBar2->setAccessibleDescription(monte_carlo_spread_tip());
        return;
    }
    const QFontMetrics metrics(loaded_samples->font());
    const auto fitted = [&](const QString& line) {
        return metrics.elidedText(line, Qt::ElideMiddle, loaded_samples->width());
    };
    QString column = tr("column %1").arg(origin->column_number);
    if (!origin->column_name.empty()) column += ", " + QString::fromStdString(origin->column_name);
    if (origin->logarithmic) column += tr(" (log)");
    const auto count = static_cast<long long>(montecarlo::sample_store().size() - 1);
    const QString spread = spread_words(track_fraction(*TrackBar2), *origin);
    loaded_samples->setText(QStringList{
        fitted(QString::fromStdString(origin->file)), fitted(column),
        fitted(tr("%1 samples, %2 missing")
                   .arg(QString::fromStdString(number_text::grouped(count)),
                        QString::fromStdString(number_text::grouped(origin->missing)))),
        fitted_spread_words(track_fraction(*TrackBar2), *origin, metrics, loaded_samples->width())}
                                .join('\n'));
    loaded_samples->setToolTip(spread);
    loaded_samples->show();
    const QString tip = monte_carlo_spread_tip() + ": " + spread;
    TrackBar2->setToolTip(tip);
    TrackBar2->setAccessibleDescription(tip);
}

// The "Spread" submenu of the picture's menu, while own samples are loaded:
// each rule with its bandwidth in the samples' units, worked out when the
// menu first opens for these samples. The rules are scale- and
// shift-equivariant, so they are taken on the stored positions and scaled
// by the support's length.
void TForm1::add_spread_menu() {
    spread_menu = new QMenu(tr("Spread"), this);
    spread_menu->menuAction()->setVisible(false);
    connect(spread_menu, &QMenu::aboutToShow, this, &TForm1::fill_spread_menu);
}

void TForm1::fill_spread_menu() {
    spread_menu->clear();
    qDeleteAll(spread_menu->findChildren<QActionGroup*>());
    const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
    if (!origin) return;
    if (spread_choices_.empty()) {
        const std::span<const montecarlo::TSample> store = montecarlo::sample_store();
        std::vector<double> positions;
        positions.reserve(store.size());
        for (std::size_t i = 1; i < store.size(); ++i)
            positions.push_back(store[i].x);
        for (const bandwidth::Rule rule : bandwidth::rules) {
            bandwidth::Estimate estimate = bandwidth::estimate(rule, positions, 1.0);
            estimate.value = spread_in_units(estimate.value, *origin);
            spread_choices_.push_back({rule, std::move(estimate)});
        }
    }
    auto* group = new QActionGroup(spread_menu);
    for (const montecarlo::SpreadRule& choice : spread_choices_) {
        QAction* action =
            spread_menu->addAction(rule_choice(choice.rule, choice.estimate, spread_unit(*origin)),
                                   [this, choice] { choose_spread(choice); });
        action->setCheckable(true);
        action->setChecked(origin->spread_rule && origin->spread_rule->rule == choice.rule);
        group->addAction(action);
    }
}

// The rule is recorded, then the slider moves to its nearest position, as a
// user would move it: the label follows, and live redraw draws again.
void TForm1::choose_spread(const montecarlo::SpreadRule& choice) {
    const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
    if (!origin) return;
    montecarlo::set_spread_rule(choice);
    const int position = std::clamp(
        spread_position(choice.estimate.value, origin->from, origin->to, Form2->graphics_width),
        TrackBar2->minimum(), TrackBar2->maximum());
    if (position == TrackBar2->value()) show_loaded_samples();
    TrackBar2->setValue(position);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!local_file_of(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = local_file_of(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    open_file(path);
}
