// The Open Samples dialog: which column of a file, and on which support. It
// shows each column's count, smallest and largest value, and lets the user
// declare a bound below them, above them or both, never inside them, and
// how the density meets a bound ("Boundary"); without one the density has
// no boundary. "Spread" lists the rules the spread can start at, each with
// its bandwidth for the column. "Decimal comma" tells whether the numbers
// were read with a comma as decimal sign; changing it ends the dialog, with
// options() asking for the file read again so.
#pragma once

#include <QDialog>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "data/samples_reader.h"
#include "estimate/estimate.h"
#include "numerics/bandwidth.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QTimer;

// What a file is opened with: the command line's --column, --support,
// --boundary, --range and --decimal-comma, or the dialog's choice.
struct SamplesOptions {
    std::string named_column;  // a header name, or a number from 1; empty: the first all-number one
    std::optional<std::size_t> index;  // the column the dialog chose, counting from 0
    // The support's bounds, in the file's units; none: no bound on that side.
    std::optional<double> from, to;
    // How the density meets a declared bound.
    estimate::BoundaryMethod boundary = estimate::BoundaryMethod::reflect;
    // Where the curves are drawn, in the file's units; none: from 3 spreads
    // below the smallest value to 3 above the largest, or from a bound.
    std::optional<std::pair<double, double>> range = std::nullopt;
    bool decimal_comma = false;  // cells use a comma as the decimal sign
    // The samples are the logarithms ln(value) of the file's values (all > 0);
    // every spread is then in ln units. The support stays in the file's
    // units (from > 0) and becomes [ln from, ln to] when the file is taken.
    bool logarithmic = false;
    // The spread to start at: a rule's bandwidth, or a value in the samples'
    // units; neither: Silverman's rule.
    std::optional<bandwidth::Rule> spread_rule = std::nullopt;
    std::optional<double> spread_value = std::nullopt;
    // A column that weighs the values (a header name, or a number from 1),
    // and how; none: each value counts once.
    samples_reader::Weighing weighing = samples_reader::Weighing::none;
    std::string weights_column = {};
};

// The first local file among dropped or pasted data, or an empty string.
QString local_file_of(const QMimeData* data);

class SamplesDialog : public QDialog {
    Q_OBJECT
  public:
    // The table's columns that hold numbers only are offered, the first one
    // chosen, or the one chosen last time with the scale and rule chosen then.
    SamplesDialog(const samples_reader::Table& table, QWidget* parent,
                  const SamplesOptions& last = {});

    SamplesOptions options() const;

  private:
    struct Offer {
        std::size_t column;
        std::int64_t count, missing;
        double smallest, largest;
        std::string not_positive;  // why the column has no log scale; empty if it has one
    };

    void keep_choices(const SamplesOptions& last);
    void show_column();
    void check_support();
    const Offer& offered() const;
    // The rules' bandwidths for the chosen column, worked out aside so that
    // a large column does not hold up the dialog; each entry shows its value
    // once they are known.
    void estimate_spreads();
    void show_spreads();

    std::vector<Offer> offers_;
    QComboBox* column_;
    QLabel* summary_;
    QLineEdit* from_;
    QLineEdit* to_;
    QComboBox* boundary_;
    QCheckBox* decimal_comma_;
    QComboBox* spread_;
    QTimer* spread_wait_;
    const samples_reader::Table& table_;
    std::future<std::vector<bandwidth::Estimate>> spreads_;
    bool spreads_logarithmic_ = false;  // the scale spreads_ is worked out on
    // Work for columns no longer chosen, let finish before the dialog ends.
    std::vector<std::future<std::vector<bandwidth::Estimate>>> dropped_;
    QCheckBox* logarithmic_;
    QLabel* problem_;
    QDialogButtonBox* buttons_;
};
