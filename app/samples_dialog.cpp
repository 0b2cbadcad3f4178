/*
 * Lets the user pick a numeric column of a table that has been read, with its support, boundary
 * handling, scale and spread rule, and hands the choice back as SamplesOptions. Two strands follow
 * each change of column or scale: check_support tests the bounds at once and opens or closes the
 * way to Open, while estimate_spreads works out the bandwidths on another thread. A timer polls
 * for that result and show_spreads writes it into the rule list. The combo boxes carry meaning by
 * position, so their order is tied to the enums and lists they are cast to and from.
 */
#include "app/samples_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/spread_words.h"
#include "data/number_text.h"

namespace {

// The shortest text that reads back, so a bound put back by keep_choices parses to the same
// number.
QString text_of(double x) { return QString::fromStdString(number_text::shortest(x)); }

// Blanks around the number do not count. No value can mean an unreadable text or an empty field;
// check_support tells them apart by looking at the text itself.
std::optional<double> number_in(const QLineEdit* edit) {
    return number_text::parse(edit->text().trimmed().toStdString());
}

}  // namespace

SamplesDialog::SamplesDialog(const samples_reader::Table& table, QWidget* parent,
                             const SamplesOptions& last)
    : QDialog(parent), table_(table) {
    setObjectName("SamplesDialog");
    setWindowTitle(tr("Open Samples – %1").arg(QString::fromStdString(table.file)));
    column_ = new QComboBox(this);
    column_->setAccessibleName(tr("Column"));
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const samples_reader::Column& c = table.columns[i];
        if (!c.numeric()) continue;
        const auto [low, high] = std::minmax_element(c.values.begin(), c.values.end());
        // An offer keeps the column's place in the table, which differs from its place in the
        // combo box once a column is skipped: with text in column 0 and numbers in column 1, entry
        // 0 stands for column 1. low and high are dereferenced, so a numeric column must hold at
        // least one value.
        offers_.push_back({i, static_cast<std::int64_t>(c.values.size()), c.missing, *low, *high,
                           c.not_positive});
        column_->addItem(QString::fromStdString(table.label(i)));
    }
    column_->setEnabled(offers_.size() > 1);
    summary_ = new QLabel(this);
    // Empty ends: no bound there, and no boundary the data do not have.
    from_ = new QLineEdit(this);
    from_->setAccessibleName(tr("Support from"));
    from_->setPlaceholderText(tr("no bound"));
    to_ = new QLineEdit(this);
    to_->setAccessibleName(tr("Support to"));
    to_->setPlaceholderText(tr("no bound"));
    boundary_ = new QComboBox(this);
    boundary_->setAccessibleName(tr("Boundary"));
    boundary_->setToolTip(tr("How the density meets a declared bound"));
    // The order must match estimate::BoundaryMethod: keep_choices and options cast between its
    // values and these positions.
    boundary_->addItem(tr("Reflect at the bounds"));
    boundary_->addItem(tr("Renormalize to the support"));
    boundary_->addItem(tr("Linear boundary kernel"));
    decimal_comma_ = new QCheckBox(tr("Decimal comma"), this);
    decimal_comma_->setToolTip(
        tr("The numbers have a comma as decimal sign (1,5), and no comma "
           "separates cells."));
    decimal_comma_->setChecked(table.decimal_comma);
    // Cells separated by semicolons or tabs show their decimal sign themselves.
    decimal_comma_->setEnabled(!table.decimal_comma || table.read_with.decimal_comma);
    logarithmic_ = new QCheckBox(tr("Logarithmic"), this);
    logarithmic_->setToolTip(
        tr("Take the logarithms of the values, for positive data spread over many orders of "
           "magnitude; the support stays in the file's units."));
    // Decimal commas in a comma-separated file leave two columns of whole
    // numbers: read so, but said.
    auto* note = new QLabel(this);
    note->setObjectName("DecimalCommaNote");
    note->setWordWrap(true);
    note->setText(
        tr("Every line is two whole numbers separated by a comma, read as two columns. "
           "If the comma is a decimal sign, tick \"Decimal comma\"."));
    note->setVisible(table.two_digit_columns);
    // Bytes that are not UTF-8 read as the Windows code page most such files use.
    auto* encoding = new QLabel(tr("Read as Windows-1252, not UTF-8."), this);
    encoding->setObjectName("EncodingNote");
    encoding->setVisible(table.windows_1252);
    spread_ = new QComboBox(this);
    spread_->setAccessibleName(tr("Spread"));
    spread_->setToolTip(tr("The rule the spread starts at, with its bandwidth for this column"));
    for (const bandwidth::Rule rule : bandwidth::rules)
        spread_->addItem(QString::fromUtf8(bandwidth::name(rule)));
    // The cast takes a rule's enum value as its position in bandwidth::rules, the order the
    // entries were added in; the two must agree.
    spread_->setCurrentIndex(static_cast<int>(bandwidth::Rule::silverman));
    spread_wait_ = new QTimer(this);
    // In milliseconds. A std::future sends no signal when it is ready, so the timer asks; it runs
    // only from estimate_spreads until a result is taken.
    spread_wait_->setInterval(25);
    problem_ = new QLabel(this);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(tr("Column:"), column_);
    form->addRow(QString(), summary_);
    form->addRow(tr("Support from:"), from_);
    form->addRow(tr("to:"), to_);
    form->addRow(tr("Boundary:"), boundary_);
    form->addRow(QString(), decimal_comma_);
    form->addRow(QString(), logarithmic_);
    form->addRow(tr("Spread:"), spread_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(encoding);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);

    connect(column_, &QComboBox::currentIndexChanged, this, &SamplesDialog::show_column);
    connect(from_, &QLineEdit::textChanged, this, &SamplesDialog::check_support);
    connect(to_, &QLineEdit::textChanged, this, &SamplesDialog::check_support);
    connect(logarithmic_, &QCheckBox::toggled, this, &SamplesDialog::check_support);
    connect(logarithmic_, &QCheckBox::toggled, this, &SamplesDialog::estimate_spreads);
    // Toggling the decimal sign closes the dialog as accepted, whatever the state of Open, since
    // the table shown was read with the other sign. The box gets its first state before this
    // connection, which would otherwise end the dialog at once.
    connect(decimal_comma_, &QCheckBox::toggled, this, &QDialog::accept);
    connect(spread_wait_, &QTimer::timeout, this, &SamplesDialog::show_spreads);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The earlier choices go in before show_column, so that its checks and estimates start from
    // the final column and scale.
    keep_choices(last);
    show_column();
}

// The file read again with the other decimal sign keeps the column, the scale
// and the rule chosen before.
void SamplesDialog::keep_choices(const SamplesOptions& last) {
    // The toggled signal is already connected and would start estimates for a column that may
    // change a few lines below; show_column starts them once afterwards.
    const QSignalBlocker blocked(logarithmic_);
    logarithmic_->setChecked(last.logarithmic);
    boundary_->setCurrentIndex(static_cast<int>(last.boundary));
    if (last.from) from_->setText(text_of(*last.from));
    if (last.to) to_->setText(text_of(*last.to));
    if (last.spread_rule) spread_->setCurrentIndex(static_cast<int>(*last.spread_rule));
    for (std::size_t i = 0; i < offers_.size(); ++i)
        if (last.index == offers_[i].column) {
            // Blocked for the same reason. A column that is not among the offers leaves the first
            // one selected.
            const QSignalBlocker quiet(column_);
            column_->setCurrentIndex(static_cast<int>(i));
        }
}

// No selection, index -1, counts as the first entry. There must be at least one offer, as at()
// throws on an empty list.
const SamplesDialog::Offer& SamplesDialog::offered() const {
    return offers_.at(static_cast<std::size_t>(std::max(column_->currentIndex(), 0)));
}

// A new column brings its own figures; the bounds stay, said where they do
// not hold it.
void SamplesDialog::show_column() {
    if (offers_.empty()) return;
    const Offer& o = offered();
    summary_->setText(tr("%1 values, %2 missing; smallest %3, largest %4")
                          .arg(QString::fromStdString(number_text::grouped(o.count)),
                               QString::fromStdString(number_text::grouped(o.missing)),
                               text_of(o.smallest), text_of(o.largest)));
    check_support();
    estimate_spreads();
}

// A column whose values are all one has no spread of its own: its rules
// depend on the support, which is chosen after; they are named only, as are
// those of a column without logarithms on a log scale. On a log scale the
// rules are those of the logarithms.
void SamplesDialog::estimate_spreads() {
    // Back to bare names first, so that no bandwidth of the former column or scale stands there
    // while the new ones are worked out, or when a return below means there are none.
    for (int i = 0; i < spread_->count(); ++i)
        spread_->setItemText(i, QString::fromUtf8(bandwidth::name(bandwidth::rules[i])));
    // The destructor of a future from std::async waits for its task, so overwriting a running one
    // would freeze the window. It is set aside instead, and spreads_ is left invalid, so a late
    // timer tick shows nothing outdated.
    if (spreads_.valid()) dropped_.push_back(std::move(spreads_));
    const Offer& o = offered();
    spreads_logarithmic_ = logarithmic_->isChecked();
    if (!(o.smallest < o.largest)) return;
    if (spreads_logarithmic_ && !(o.not_positive.empty() && o.smallest > 0)) return;
    const std::vector<double>* column = &table_.columns[o.column].values;
    // The range on the scale the rules work on: values from 1 to 1000 give 999, or about 6.9 as
    // logarithms.
    const double width =
        spreads_logarithmic_ ? std::log(o.largest) - std::log(o.smallest) : o.largest - o.smallest;
    // The table outlives the work: the dialog waits for it before it ends.
    spreads_ = std::async(std::launch::async, [column, width, logarithmic = spreads_logarithmic_] {
        // A copy, made on the worker thread: the table's own values must stay as they are, since a
        // task set aside earlier may still be reading them.
        std::vector<double> values = *column;
        if (logarithmic)
            for (double& v : values)
                v = std::log(v);
        samples_reader::sort_values(values);
        std::vector<bandwidth::Estimate> estimates;
        // Estimates come in the order of bandwidth::rules, by which show_spreads matches them to
        // the entries.
        for (const bandwidth::Rule rule : bandwidth::rules)
            estimates.push_back(bandwidth::estimate(rule, values, width));
        return estimates;
    });
    spread_wait_->start();
}

void SamplesDialog::show_spreads() {
    using namespace std::chrono_literals;
    // Waiting for no time asks without blocking the window. This works because the task was
    // launched with std::launch::async; a deferred one would never report ready.
    if (!spreads_.valid() || spreads_.wait_for(0s) != std::future_status::ready) return;
    spread_wait_->stop();
    std::vector<bandwidth::Estimate> estimates;
    try {
        // Rethrows here whatever the task threw, and leaves spreads_ invalid, so each result is
        // taken once.
        estimates = spreads_.get();
    } catch (const std::exception&) {
        return;  // beyond the memory budget, say: the rules stay named only
    }
    // Filled only with the name and the scale, for spread_unit. The column offered now is the one
    // estimated, because a change of column replaces or sets aside the future.
    estimate::SamplesOrigin column;
    column.column_name = table_.name(offered().column);
    column.logarithmic = spreads_logarithmic_;
    for (std::size_t i = 0; i < estimates.size(); ++i)
        spread_->setItemText(static_cast<int>(i),
                             rule_choice(bandwidth::rules[i], estimates[i], spread_unit(column)));
}

// An empty end is no bound; a bound must hold every value.
void SamplesDialog::check_support() {
    QString problem;
    const std::optional<double> a = number_in(from_), b = number_in(to_);
    const bool unreadable =
        (!from_->text().trimmed().isEmpty() && !a) || (!to_->text().trimmed().isEmpty() && !b);
    // The first problem found is the one shown, and the order matters: offered() needs an offer,
    // and the comparisons below need bounds that could be read.
    if (offers_.empty()) {
        problem = tr("No column holds numbers only.");
    } else if (unreadable) {
        problem = tr("The support's ends are numbers such as -0.5 or 1e3, or empty for none.");
    } else if (logarithmic_->isChecked() && !offered().not_positive.empty()) {
        problem = QString::fromStdString(offered().not_positive);
    } else if (logarithmic_->isChecked() && a && !(*a > 0)) {
        // The bound is in the file's units and 0 has no logarithm, so a beginning of 0 is refused
        // even for values from 2 to 9.
        problem = tr("On a log scale the support must begin above 0.");
    } else if (a && *a > offered().smallest) {
        problem = tr("The support must begin at %1 or below.").arg(text_of(offered().smallest));
    } else if (b && *b < offered().largest) {
        problem = tr("The support must end at %1 or above.").arg(text_of(offered().largest));
    } else if (a && b && !(*a < *b)) {
        // Reached only when both bounds equal every value, such as a support from 5 to 5 for a
        // column of fives; the tests above catch other reversed bounds.
        problem = tr("The support must end above its beginning.");
    }
    // How to treat a boundary matters only once a bound is given.
    boundary_->setEnabled(a || b);
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
    buttons_->button(QDialogButtonBox::Open)->setEnabled(problem.isEmpty());
}

// Reads the controls as they stand, with the bounds in the file's units on either scale. The index
// is the column's place in the table, not in the combo box.
SamplesOptions SamplesDialog::options() const {
    SamplesOptions options;
    options.index = offered().column;
    options.from = number_in(from_);
    options.to = number_in(to_);
    options.boundary = static_cast<estimate::BoundaryMethod>(boundary_->currentIndex());
    options.decimal_comma = decimal_comma_->isChecked();
    // Silverman's rule is where the spread starts without a choice.
    if (const auto rule = bandwidth::rules[static_cast<std::size_t>(spread_->currentIndex())];
        rule != bandwidth::Rule::silverman)
        options.spread_rule = rule;
    options.logarithmic = logarithmic_->isChecked();
    return options;
}

// The path of the first local file among the URLs; later ones are ignored. Null data, data without
// URLs and remote URLs alone give an empty string.
QString local_file_of(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}
