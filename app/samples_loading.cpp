// Own samples into the store: "Open Samples…", a file dropped on either
// window or named on the command line, and the label that says which file's
// samples the store holds.
#include <QAction>
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "app/background_load.h"
#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "app/spread_words.h"
#include "data/number_text.h"
#include "data/samples_reader.h"
#include "numerics/bandwidth.h"
#include "numerics/montecarlo.h"

namespace {

samples_reader::Table read_table(const QString& path, bool decimal_comma,
                                 samples_reader::ReadProgress* progress = nullptr) {
    return samples_reader::read(QFile::encodeName(path).toStdString(), {decimal_comma}, progress);
}

void say_on_standard_error(const QString& text) {
    std::fprintf(stderr, "kernova: %s\n", qPrintable(text));
}

// What a file named with its options may mean otherwise, said on standard
// error to whoever named it there.
void say_notes(const samples_reader::Table& table, const SamplesOptions& options) {
    std::string taken;
    if (!options.index && !options.named_column.empty())
        samples_reader::choose(table, options.named_column, &taken);
    for (const std::string& note : {samples_reader::decimal_comma_warning(table), taken})
        if (!note.empty()) say_on_standard_error(QString::fromStdString(note));
}

}  // namespace

// A column sorted, checked, estimated and made a store, not yet the one in use.
struct PreparedColumn {
    std::size_t column = 0;
    std::string name;
    samples_reader::Samples samples;  // its values go to the store
    double a = 0, b = 0;
    std::optional<montecarlo::SpreadRule> rule;
    double h = 0;
    montecarlo::OwnSamplesStore store;
};

namespace {

// Everything that can refuse the column but the slider's range, then its
// store, on plain C++ alone, so that it can run beside the window's thread;
// a set `cancelled` stops it between its long steps.
PreparedColumn prepare_column(samples_reader::Table& table, const SamplesOptions& options,
                              const std::atomic<bool>& cancelled) {
    const auto go_on = [&] {
        if (cancelled) throw samples_reader::Cancelled();
    };
    PreparedColumn p;
    p.column = options.index ? *options.index : samples_reader::choose(table, options.named_column);
    p.name = table.columns[p.column].name;
    if (options.logarithmic) samples_reader::check_positive(table, p.column);
    p.samples = samples_reader::take_sorted(table, p.column);
    go_on();
    // The support is given in the file's units, on a log scale too.
    p.a = options.from.value_or(p.samples.smallest());
    p.b = options.to.value_or(p.samples.largest());
    samples_reader::check_support(p.samples, p.a, p.b);
    if (options.logarithmic) samples_reader::take_logarithms(p.samples, p.a, p.b);
    go_on();
    if (options.spread_value) {
        p.h = *options.spread_value;
    } else {
        const bandwidth::Rule chosen = options.spread_rule.value_or(bandwidth::Rule::silverman);
        p.rule = montecarlo::SpreadRule{chosen,
                                        bandwidth::estimate(chosen, p.samples.sorted, p.b - p.a)};
        p.h = p.rule->estimate.value;  // Silverman's: the rule of thumb, to the bit
    }
    go_on();
    p.store = montecarlo::own_samples_store(std::move(p.samples.sorted), p.a, p.b);
    go_on();
    return p;
}

QString file_name(const QString& path) { return QFileInfo(path).fileName(); }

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
    load = new BackgroundLoad(this);
    load_progress = new LoadProgress(*load, this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setEnabled(false);
    connect(escape, &QShortcut::activated, load, &BackgroundLoad::cancel);
    cancel_keys_.push_back(escape);
    connect(load, &BackgroundLoad::started, this, &TForm1::follow_loading);
    connect(load, &BackgroundLoad::stopped, this, &TForm1::follow_loading);
}

bool TForm1::loading() const { return load->running(); }

void TForm1::follow_loading() {
    const bool on = loading();
    for (QShortcut* key : cancel_keys_)
        key->setEnabled(on);
    Button5->setEnabled(ui_flags[enable_monte_carlo] && !on);
    Button6->setEnabled(ui_flags[enable_display_derived] && !on);
    spread_menu->menuAction()->setEnabled(!on);
    // A spread moved while the display waited is drawn once a cancel has
    // left the samples as they were.
    if (!on) control_changed(ActionKind::derived);
}

void TForm1::open_samples() {
    const QString path = choose_samples_file_();
    if (!path.isEmpty()) open_file(path);
}

void TForm1::open_file(const QString& path) {
    Opening opening;
    opening.path = path;
    read_beside(std::move(opening));
}

void TForm1::open_named_file(const QString& path, const SamplesOptions& options) {
    Opening opening;
    opening.path = path;
    opening.decimal_comma = options.decimal_comma;
    opening.chosen = opening.named = true;
    opening.last = options;
    read_beside(std::move(opening));
}

std::optional<QString> TForm1::run_opening_step(bool named, ActionKind kind,
                                                const std::function<void()>& work) {
    if (!named) return run_action(kind, work);
    struct Restored {
        ErrorReporter& reporter;
        const ErrorReporter kept;
        ~Restored() { reporter = kept; }
    } restored{report_error_, report_error_};
    report_error_ = [show = restored.kept](const QString& text) {
        say_on_standard_error(text);
        show(text);
    };
    try {
        return run_action(kind, work);
    } catch (const SpreadOutsideRange& outside) {
        const QString misuse = QString("--bandwidth %1").arg(outside.message);
        report_error_(misuse);
        return misuse;
    }
}

// A file that fails with points but reads with decimal commas is offered
// so, with "Decimal comma" ticked; changing that box reads it again.
void TForm1::read_beside(Opening opening) {
    auto table = std::make_shared<samples_reader::Table>();
    const QString path = opening.path;
    const bool decimal_comma = opening.decimal_comma, chosen = opening.chosen;
    // A named file is read as its options tell, without a second try; its
    // column is chosen with the rest of them.
    const std::optional<SamplesOptions> named =
        opening.named ? std::optional(opening.last) : std::nullopt;
    load->start(
        file_name(path), BackgroundLoad::Step::reading,
        [=](samples_reader::ReadProgress& progress) {
            try {
                *table = read_table(path, decimal_comma, &progress);
                if (named)
                    say_notes(*table, *named);
                else
                    samples_reader::choose(*table);
            } catch (const samples_reader::FileError& first) {
                if (chosen) throw;
                try {
                    *table = read_table(path, true, &progress);
                    samples_reader::choose(*table);
                } catch (const samples_reader::FileError&) {
                    throw first;
                }
            }
        },
        [this, opening = std::move(opening), table](std::exception_ptr failure) mutable {
            after_reading(std::move(opening), *table, failure);
        });
}

void TForm1::after_reading(Opening opening, samples_reader::Table& table,
                           std::exception_ptr failure) {
    // A file without a column to offer says why before any dialog.
    if (run_opening_step(opening.named, ActionKind::reading, [&] {
            if (failure) std::rethrow_exception(failure);
        }))
        return;
    const std::optional<SamplesOptions> options =
        opening.named ? opening.last : ask_samples_(table, opening.last);
    if (!options) return;
    if (!opening.named && options->decimal_comma != table.decimal_comma) {
        opening.last = *options;
        opening.decimal_comma = options->decimal_comma;
        opening.chosen = true;
        read_beside(std::move(opening));
        return;
    }
    auto taken = std::make_shared<samples_reader::Table>(std::move(table));
    auto prepared = std::make_shared<std::optional<PreparedColumn>>();
    load->start(
        file_name(opening.path), BackgroundLoad::Step::sorting,
        [taken, prepared, options = *options](samples_reader::ReadProgress& progress) {
            *prepared = prepare_column(*taken, options, progress.cancelled);
            *taken = {};  // the other columns are not kept
        },
        [this, prepared, options = *options, named = opening.named](std::exception_ptr refusal) {
            run_opening_step(named, ActionKind::samples, [&] {
                if (refusal) std::rethrow_exception(refusal);
                take_column(std::move(**prepared), options);
            });
        });
}

std::optional<QString> TForm1::load_file(const QString& path, const SamplesOptions& options) {
    return run_action(ActionKind::samples, [&] {
        samples_reader::Table table = read_table(path, options.decimal_comma);
        say_notes(table, options);
        use_column(table, options);
    });
}

// Everything that can refuse the file is asked first, and the store is
// filled and summed aside; only then do the page, the spread and the label
// change. The spread starts at the chosen rule's bandwidth, or at a value
// given in the samples' units; with neither, at the rule-of-thumb bandwidth,
// said as Silverman's rule.
void TForm1::use_column(samples_reader::Table& table, const SamplesOptions& options) {
    const std::atomic<bool> never{false};
    take_column(prepare_column(table, options, never), options);
}

void TForm1::take_column(PreparedColumn&& p, const SamplesOptions& options) {
    montecarlo::SamplesOrigin origin{
        p.samples.file,     std::move(p.name), p.column + 1, p.samples.missing, p.a, p.b,
        options.logarithmic};
    origin.spread_rule = std::move(p.rule);
    const int nearest = spread_position(p.h, p.a, p.b, Form2->graphics_width);
    const int low = TrackBar2->minimum(), high = TrackBar2->maximum();
    if (options.spread_value && (nearest < low || nearest > high))
        throw SpreadOutsideRange{
            tr("%1 lies outside the spread's range %2 to %3 %4 for this file")
                .arg(QString::fromStdString(number_text::shortest(p.h)),
                     spread_number(spread_in_units(track_fraction(low), origin)),
                     spread_number(spread_in_units(track_fraction(high), origin)),
                     spread_unit(origin))};
    const int position = std::clamp(nearest, low, high);
    montecarlo::mc_set_target(Form2->Image1->picture());
    montecarlo::store_own_samples(std::move(p.store), std::move(origin), track_fraction(position));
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
