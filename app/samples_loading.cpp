// Own samples loaded: "Open Samples…", a file dropped on either window or
// named on the command line, the label that says which file's samples are
// loaded, and their spread and boundary.
#include <QAction>
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "app/background_load.h"
#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "app/sketch_commands.h"
#include "app/spread_words.h"
#include "data/number_text.h"
#include "data/samples_reader.h"
#include "estimate/picture.h"
#include "estimate/rounding.h"
#include "estimate/sketch_sums.h"
#include "numerics/bandwidth.h"

namespace {

samples_reader::Table read_table(const QString& path, samples_reader::ReadOptions read_with,
                                 samples_reader::ReadProgress* progress = nullptr) {
    return samples_reader::read(QFile::encodeName(path).toStdString(), read_with, progress);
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
    for (const std::string& note : {samples_reader::encoding_note(table),
                                    samples_reader::decimal_comma_warning(table), taken})
        if (!note.empty()) say_on_standard_error(QString::fromStdString(note));
}

}  // namespace

// A column sorted, checked, binned and its spread estimated, not yet the
// samples loaded.
struct PreparedColumn {
    std::size_t column = 0;
    std::string name, file, note;
    std::size_t columns_with_numbers = 0;  // where the note says which was taken
    std::int64_t missing = 0;
    std::string weighing;  // as the origin says it
    std::optional<estimate::SpreadRule> rule;
    double spread = 0;
    std::shared_ptr<const estimate::SampleSet> set;
};

namespace {

// Counts stand for their values repeated: each value as many times as its
// count says, so that every curve, rule and band is the repeated file's.
void repeat_counted(samples_reader::Samples& samples, const std::string& name) {
    long double total = 0;
    for (const double count : samples.weights)
        total += count;
    if (total > samples_reader::max_values)
        throw samples_reader::FileError(samples.file + ": the counts in " + name + " add up to " +
                                        number_text::grouped(static_cast<std::int64_t>(total)) +
                                        " values, more than " +
                                        number_text::grouped(samples_reader::max_values));
    std::vector<double> repeated;
    repeated.reserve(static_cast<std::size_t>(total));
    for (std::size_t i = 0; i < samples.sorted.size(); ++i)
        repeated.insert(repeated.end(), static_cast<std::size_t>(samples.weights[i]),
                        samples.sorted[i]);
    samples.sorted = std::move(repeated);
    samples.weights.clear();
}

// The column's values, weighed where a column of weights or counts is named.
samples_reader::Samples take_samples(samples_reader::Table& table, std::size_t column,
                                     const SamplesOptions& options, std::string& weighing) {
    if (options.weighing == samples_reader::Weighing::none)
        return samples_reader::take_sorted(table, column);
    const std::size_t by = samples_reader::choose(table, options.weights_column);
    const std::string_view header = table.name(by);
    const std::string name = header.empty() ? table.label(by) : std::string(header);
    samples_reader::Samples samples = samples_reader::take_weighted(table, column, by, name);
    if (options.weighing == samples_reader::Weighing::weights)
        throw samples_reader::FileError(samples.file +
                                        ": the estimate does not take weights yet (--weights " +
                                        name + "); whole numbers can be given as --counts");
    repeat_counted(samples, name);
    weighing = "counts from " + name +
               ", n = " + number_text::grouped(static_cast<std::int64_t>(samples.sorted.size()));
    return samples;
}

// Everything that can refuse the column but the slider's range, with its
// store (made before a rule reads the values), on plain C++ alone, so that
// it can run beside the window's thread; a set `cancelled` stops it between
// its long steps.
PreparedColumn prepare_column(samples_reader::Table& table, const SamplesOptions& options,
                              const std::atomic<bool>& cancelled) {
    const auto go_on = [&] {
        if (cancelled) throw samples_reader::Cancelled();
    };
    PreparedColumn p;
    p.column = options.index ? *options.index : samples_reader::choose(table, options.named_column);
    if (!options.index && options.named_column.empty()) {
        p.note = samples_reader::column_note(table, p.column);
        if (!p.note.empty()) p.columns_with_numbers = samples_reader::numeric_columns(table);
    }
    p.name = table.name(p.column);
    if (options.logarithmic) samples_reader::check_positive(table, p.column);
    samples_reader::Samples samples = take_samples(table, p.column, options, p.weighing);
    p.file = samples.file;
    p.missing = samples.missing;
    go_on();
    // The support is given in the file's units, on a log scale too.
    const samples_reader::Support support{options.from, options.to};
    samples_reader::check_support(samples, support);
    if (options.logarithmic) samples_reader::take_logarithms(samples, support);
    go_on();
    // Values that do not all agree have a range, which stands in for the
    // support where a rule needs one.
    const double range = samples.largest() - samples.smallest();
    const bandwidth::Rule chosen = options.spread_rule.value_or(bandwidth::Rule::silverman);
    const auto estimate_rule = [&](std::span<const double> sorted) {
        p.rule = estimate::SpreadRule{chosen, bandwidth::estimate(chosen, sorted, range)};
    };
    // A rule of thumb is one pass over the values on one core: it runs
    // beside the bins, which take the others. Its result, or its error, counts
    // only once the set has passed its own checks, as if it came after them.
    const bool of_thumb = chosen == bandwidth::Rule::scott || chosen == bandwidth::Rule::silverman;
    std::exception_ptr rule_failed;
    if (!options.spread_value && of_thumb) {
        p.set = std::make_shared<const estimate::SampleSet>(
            std::move(samples.sorted), [&](std::span<const double> sorted) {
                try {
                    estimate_rule(sorted);
                } catch (...) {
                    rule_failed = std::current_exception();
                }
            });
    } else {
        p.set = std::make_shared<const estimate::SampleSet>(std::move(samples.sorted));
    }
    estimate::require_spreads(*p.set);
    go_on();
    if (rule_failed) std::rethrow_exception(rule_failed);
    if (options.spread_value) {
        p.spread = *options.spread_value;
    } else {
        if (!of_thumb) estimate_rule(p.set->values());
        p.spread = p.rule->estimate.value;  // Silverman's: the rule of thumb, to the bit
    }
    go_on();
    return p;
}

// A sketch in place of a column: its bins are the samples; the spread by
// Scott's or Silverman's rule from them, or as given.
PreparedColumn prepare_sketch(const std::string& path, const SamplesOptions& options) {
    const sketch::Sketch s = read_sketch(path);
    const std::string file = QFileInfo(QFile::decodeName(path.c_str())).fileName().toStdString();
    if (options.logarithmic)
        throw samples_reader::FileError(file +
                                        ": a sketch is binned in its values' own units: --log "
                                        "takes the values themselves");
    if (!options.named_column.empty() && options.named_column != s.header.column)
        throw samples_reader::FileError(file + " is a sketch of column \"" + s.header.column +
                                        "\", not of \"" + options.named_column + "\"");
    if ((options.from && s.smallest < *options.from) || (options.to && s.largest > *options.to))
        throw samples_reader::FileError(
            file + ": its values from " + number_text::shortest(s.smallest) + " to " +
            number_text::shortest(s.largest) + " do not lie within the support given");
    PreparedColumn p;
    p.name = s.header.column;
    p.file = file;
    p.missing = s.missing;
    p.set = sketch_set(s);
    estimate::require_spreads(*p.set);
    if (options.spread_value) {
        p.set->sketch()->require(*options.spread_value);
        p.spread = *options.spread_value;
    } else {
        const bandwidth::Rule chosen = options.spread_rule.value_or(bandwidth::Rule::silverman);
        p.rule = estimate::SpreadRule{chosen, p.set->sketch()->rule(chosen)};
        p.spread = p.rule->estimate.value;
    }
    return p;
}

QString file_name(const QString& path) { return QFileInfo(path).fileName(); }

// "took "year" (column 1 of 2 with numbers; --column names another)", and
// the note on values rounded to a step at the spread, said on standard error.
void say_own_notes(const estimate::OwnSamples& own) {
    for (const std::string& note : {own.origin.column_note, own.rounding_note()})
        if (!note.empty()) say_on_standard_error(QString::fromStdString(note));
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
    load = new BackgroundLoad(this);
    load_progress = new LoadProgress(*load, this);
    spread_rules = new BackgroundLoad(this);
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
    boundary_menu->menuAction()->setEnabled(!on);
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
                *table = read_table(
                    path, {decimal_comma, named ? named->weighing : samples_reader::Weighing::none},
                    &progress);
                if (named)
                    say_notes(*table, *named);
                else
                    samples_reader::choose(*table);
            } catch (const samples_reader::FileError& first) {
                if (chosen) throw;
                try {
                    *table = read_table(path, {true}, &progress);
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
                if (named) say_own_notes(*own_);
                work_out_spread_choices();
            });
        });
}

std::optional<QString> TForm1::load_file(const QString& path, const SamplesOptions& options) {
    return run_action(ActionKind::samples, [&] {
        if (const std::string file = QFile::encodeName(path).toStdString(); names_sketch(file)) {
            take_column(prepare_sketch(file, options), options);
            say_own_notes(*own_);
            return;
        }
        samples_reader::Table table = read_table(path, {options.decimal_comma, options.weighing});
        say_notes(table, options);
        use_column(table, options);
        say_own_notes(*own_);
    });
}

// Everything that can refuse the file is asked first, and the values are
// sorted and binned aside; only then do the page, the spread and the label
// change. The spread starts at the chosen rule's bandwidth, or at a value
// given in the samples' units; with neither, at the rule-of-thumb bandwidth,
// said as Silverman's rule.
void TForm1::use_column(samples_reader::Table& table, const SamplesOptions& options) {
    const std::atomic<bool> never{false};
    take_column(prepare_column(table, options, never), options);
}

void TForm1::take_column(PreparedColumn&& p, const SamplesOptions& options) {
    estimate::SamplesOrigin origin{p.file,
                                   std::move(p.name),
                                   p.column + 1,
                                   p.missing,
                                   options.logarithmic,
                                   options.from,
                                   options.to,
                                   std::move(p.rule),
                                   std::move(p.note),
                                   p.columns_with_numbers,
                                   std::move(p.weighing)};
    const estimate::SpreadRange allowed = estimate::spread_range(*p.set);
    if (options.spread_value && !allowed.holds(p.spread))
        throw SpreadOutsideRange{tr("%1 lies outside the spread's range %2 to %3 %4 for this file")
                                     .arg(QString::fromStdString(number_text::shortest(p.spread)),
                                          spread_number(allowed.low), spread_number(allowed.high),
                                          spread_unit(origin))};
    estimate::OwnSamples own{std::move(p.set), std::move(origin), p.spread, options.boundary};
    if (options.range)
        own.range = std::pair{own.origin.sample_of(options.range->first),
                              own.origin.sample_of(options.range->second)};
    estimate::show_samples(Form2->Image1->picture(), own);
    own_ = std::move(own);
    forget_spread_choices();

    PageControl1->setCurrentWidget(TabSheet2);
    show_spread_controls();
    ui_flags[enable_display_derived] = true;
}

// Own samples' spread in place of the run's slider while they are loaded.
void TForm1::show_spread_controls() {
    TrackBar2->setVisible(!own_);
    own_spread_slider->setVisible(own_.has_value());
    own_spread_edit->setVisible(own_.has_value());
    if (own_) set_own_spread(own_->spread);
}

void TForm1::add_own_spread() {
    connect(own_spread_slider, &QSlider::valueChanged, this, [this](int position) {
        if (!own_) return;
        const estimate::SpreadRange allowed = estimate::spread_range(*own_->set);
        own_->spread = spread_at_position(position, allowed.low, allowed.high);
        own_spread_edit->setText(spread_number(own_->spread));
        own_spread_edit->setCursorPosition(0);
        show_loaded_samples();
        control_changed(ActionKind::derived);
    });
    connect(own_spread_edit, &QLineEdit::returnPressed, this, &TForm1::take_typed_spread);
}

void TForm1::set_own_spread(double spread) {
    if (!own_) return;
    const estimate::SpreadRange allowed = estimate::spread_range(*own_->set);
    own_->spread = spread;
    {
        const QSignalBlocker quiet(own_spread_slider);
        own_spread_slider->setValue(position_of_spread(own_->spread, allowed.low, allowed.high));
    }
    // Its first digits in view, where the whole does not fit.
    own_spread_edit->setText(QString::fromStdString(number_text::shortest(own_->spread)));
    own_spread_edit->setCursorPosition(0);
    own_spread_edit->setStyleSheet({});
    show_loaded_samples();
    control_changed(ActionKind::derived);
}

// A number the spreads a user can set hold is taken exactly, as a value
// the user gave; anything else says what the edit takes and keeps the spread.
// Enter on the words the edit was given, the spread's shortest text or its
// four digits after a slider's step, is no new value.
void TForm1::take_typed_spread() {
    if (!own_ || !own_spread_edit->isModified()) return;
    const estimate::SpreadRange allowed = estimate::spread_range(*own_->set);
    const std::optional<double> typed =
        number_text::parse(own_spread_edit->text().trimmed().toStdString());
    if (!typed || !allowed.holds(*typed)) {
        own_spread_edit->setStyleSheet("background: #ffe0e0;");
        own_spread_edit->setToolTip(tr("A spread from %1 to %2 %3")
                                        .arg(spread_number(allowed.low),
                                             spread_number(allowed.high),
                                             spread_unit(own_->origin)));
        return;
    }
    own_->origin.spread_rule.reset();
    own_spread_edit->setModified(false);
    set_own_spread(*typed);
}

// The file, the column by number and name ("column 2, score", or "column 2"
// without a header; "column 2, score (log)" on a log scale, "column 1 of 2
// with numbers, year" where it was taken as the first of several), the
// count, the spread in the samples' units, and where it applies the note
// on values rounded to a step, each line cut to the label's width; the
// tooltip says everything whole. The spread line follows the spread.
void TForm1::show_loaded_samples() {
    spread_menu->menuAction()->setVisible(own_.has_value());
    boundary_menu->menuAction()->setVisible(own_ && own_->boundary().declared());
    if (!own_) {
        loaded_samples->hide();
        return;
    }
    const estimate::SamplesOrigin& origin = own_->origin;
    const QFontMetrics metrics(loaded_samples->font());
    const auto fitted = [&](const QString& line) {
        return metrics.elidedText(line, Qt::ElideMiddle, loaded_samples->width());
    };
    QString column = tr("column %1").arg(origin.column_number);
    if (origin.columns_with_numbers > 1)
        column += tr(" of %1 with numbers").arg(origin.columns_with_numbers);
    if (!origin.column_name.empty()) column += ", " + QString::fromStdString(origin.column_name);
    if (origin.logarithmic) column += tr(" (log)");
    const auto count = static_cast<long long>(own_->set->size());
    const QString spread = spread_words(*own_);
    const QString rounding = QString::fromStdString(own_->rounding_note());
    QStringList lines{fitted(QString::fromStdString(origin.file)), fitted(column)};
    if (!origin.weighing.empty()) lines << fitted(QString::fromStdString(origin.weighing));
    lines << QStringList{
        fitted(tr("%1 samples, %2 missing")
                   .arg(QString::fromStdString(number_text::grouped(count)),
                        QString::fromStdString(number_text::grouped(origin.missing)))),
        fitted_spread_words(*own_, metrics, loaded_samples->width())};
    if (!rounding.isEmpty())
        lines << metrics.elidedText(rounding, Qt::ElideRight, loaded_samples->width());
    loaded_samples->setText(lines.join('\n'));
    QStringList whole{QString::fromStdString(origin.file), column, spread};
    if (!origin.weighing.empty()) whole.insert(2, QString::fromStdString(origin.weighing));
    for (const std::string& note : {origin.column_note, own_->rounding_note()})
        if (!note.empty()) whole << QString::fromStdString(note);
    loaded_samples->setToolTip(whole.join('\n'));
    loaded_samples->show();
    const QString tip = monte_carlo_spread_tip() + ": " + spread;
    for (QWidget* control :
         {static_cast<QWidget*>(own_spread_slider), static_cast<QWidget*>(own_spread_edit)}) {
        control->setToolTip(tip);
        control->setAccessibleDescription(tip);
    }
}

namespace {

// A submenu of the picture's menu, hidden until its samples are loaded.
QMenu* hidden_menu(const QString& title, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    menu->menuAction()->setVisible(false);
    return menu;
}

struct MenuChoice {
    QString caption;
    bool checked;
    std::function<void()> chosen;  // none: the entry is disabled
};

// A menu's entries made anew: one exclusive, checkable entry per choice.
void set_choices(QMenu* menu, const std::vector<MenuChoice>& choices) {
    menu->clear();
    qDeleteAll(menu->findChildren<QActionGroup*>());
    auto* group = new QActionGroup(menu);
    for (const MenuChoice& choice : choices) {
        QAction* action = choice.chosen ? menu->addAction(choice.caption, choice.chosen)
                                        : menu->addAction(choice.caption);
        action->setEnabled(bool(choice.chosen));
        action->setCheckable(true);
        action->setChecked(choice.checked);
        group->addAction(action);
    }
}

}  // namespace

// The "Spread" submenu of the picture's menu, while own samples are loaded:
// each rule with its bandwidth in the samples' units, once worked out.
void TForm1::add_spread_menu() {
    spread_menu = hidden_menu(tr("Spread"), this);
    connect(spread_menu, &QMenu::aboutToShow, this, &TForm1::fill_spread_menu);
}

void TForm1::fill_spread_menu() {
    if (!own_) return set_choices(spread_menu, {});
    if (spread_choices_.empty() && !spread_choices_failed_ && !spread_rules->running())
        work_out_spread_choices();
    const auto chosen = [&](bandwidth::Rule rule) {
        return own_->origin.spread_rule && own_->origin.spread_rule->rule == rule;
    };
    std::vector<MenuChoice> choices;
    if (spread_choices_.empty()) {
        const QString working = spread_rules->running() ? "  " + tr("working out…") : QString();
        for (const bandwidth::Rule rule : bandwidth::rules)
            choices.push_back(
                {QString::fromUtf8(bandwidth::name(rule)) + working, chosen(rule), {}});
    }
    for (const estimate::SpreadRule& choice : spread_choices_)
        choices.push_back({rule_choice(choice.rule, choice.estimate, spread_unit(own_->origin)),
                           chosen(choice.rule), [this, choice] { choose_spread(choice); }});
    set_choices(spread_menu, choices);
}

// The job holds the sample set, which nothing changes, so the window can go
// on; its end fills the menu, open or not, unless other samples came since.
// No progress window shows it.
void TForm1::work_out_spread_choices() {
    if (!own_) return;
    const std::shared_ptr<const estimate::SampleSet> set = own_->set;
    auto found = std::make_shared<std::vector<estimate::SpreadRule>>();
    spread_rules->start(
        QString::fromStdString(own_->origin.file), BackgroundLoad::Step::sorting,
        [set, found](samples_reader::ReadProgress& progress) {
            for (const bandwidth::Rule rule : bandwidth::rules) {
                if (progress.cancelled) throw samples_reader::Cancelled();
                found->push_back({rule, bandwidth::estimate(rule, set->values(), set->range())});
            }
        },
        [this, set, found](std::exception_ptr failure) {
            if (!own_ || own_->set != set) return;
            spread_choices_failed_ = failure != nullptr;
            if (!failure) spread_choices_ = std::move(*found);
            fill_spread_menu();
        });
}

void TForm1::forget_spread_choices() {
    spread_rules->cancel();
    spread_choices_.clear();
    spread_choices_failed_ = false;
}

// The rule is recorded, then the spread set to its value, as a user would
// type it: the label follows, and live redraw draws again.
void TForm1::choose_spread(const estimate::SpreadRule& choice) {
    if (!own_) return;
    own_->origin.spread_rule = choice;
    set_own_spread(choice.estimate.value);
    redraw_own_display();
}

// The "Boundary" submenu, while own samples with a declared bound are
// loaded: how the density meets the bounds.
void TForm1::add_boundary_menu() {
    boundary_menu = hidden_menu(tr("Boundary"), this);
    connect(boundary_menu, &QMenu::aboutToShow, this, &TForm1::fill_boundary_menu);
}

void TForm1::fill_boundary_menu() {
    if (!own_) return set_choices(boundary_menu, {});
    const std::pair<estimate::BoundaryMethod, QString> methods[] = {
        {estimate::BoundaryMethod::reflect, tr("Reflect at the bounds")},
        {estimate::BoundaryMethod::renormalize, tr("Renormalize to the support")},
        {estimate::BoundaryMethod::linear, tr("Linear boundary kernel")}};
    std::vector<MenuChoice> choices;
    for (const auto& [method, caption] : methods)
        choices.push_back(
            {caption, own_->method == method, [this, m = method] { choose_boundary(m); }});
    set_choices(boundary_menu, choices);
}

void TForm1::choose_boundary(estimate::BoundaryMethod method) {
    if (!own_) return;
    own_->method = method;
    redraw_own_display();
}

// A choice from a menu is an action of its own: a display of own samples
// shown is drawn again at once, Live or not.
void TForm1::redraw_own_display() {
    if (Form2->shown().action == ActionKind::derived && !loading())
        run_action(ActionKind::derived, [this] { draw_derived(); });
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
