// Own samples through the window: opening a file, what the page and the
// picture show then, their spread and their boundary, the notes on what the
// file may mean otherwise, and every refusal leaving everything as it was.
// Curves are held to the estimate written from its definitions
// (oracle/estimate_oracle.h), never to the window's own numbers.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/background_load.h"
#include "app/controls.h"
#include "app/figure_view.h"
#include "app/live_redraw.h"
#include "app/samples_dialog.h"
#include "app/spread_words.h"
#include "canvas/plot.h"
#include "data/number_text.h"
#include "estimate/own_samples.h"
#include "numerics/bandwidth.h"
#include "numerics/montecarlo.h"
#include "numerics/testing.h"
#include "oracle/estimate_oracle.h"
#include "support/own_estimate.h"
#include "support/pictures.h"
#include "support/uniform.h"
#include "support/windows_test.h"

namespace {

const canvas::Colour kGray = canvas::rgb(128, 128, 128);
constexpr int W = 532;

QString shortest(double x) { return QString::fromStdString(number_text::shortest(x)); }

// Silverman's rule of thumb from its textbook definition:
// 0.9 min(sd, IQR / 1.34) n^(-1/5), the sample standard deviation over n - 1,
// the quartiles interpolated linearly between order statistics.
double silverman(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const long double n = static_cast<long double>(v.size());
    long double mean = 0, squares = 0;
    for (const double x : v)
        mean += x;
    mean /= n;
    for (const double x : v)
        squares += (x - mean) * (x - mean);
    const long double sd = std::sqrt(squares / (n - 1));
    const auto quantile = [&](long double p) {
        const long double h = (n - 1) * p;
        const auto i = static_cast<std::size_t>(std::floor(h));
        const long double next = v[std::min(i + 1, v.size() - 1)];
        return v[i] + (h - i) * (next - v[i]);
    };
    const long double iqr = quantile(0.75L) - quantile(0.25L);
    return static_cast<double>(0.9L * std::min(sd, iqr / 1.34L) * std::pow(n, -0.2L));
}

// The step of the own spread slider a spread lies nearest to, on its ratio
// scale from 1e-6 of the values' range (step 0) to 10 times it (step 814).
int step_of(double spread, double range) {
    const long double at = std::log(spread / (1e-6L * range)) / std::log(1e7L) * 814;
    return static_cast<int>(std::lround(std::clamp<long double>(at, 0, 814)));
}

// The picture's column of a position over the range shown, its lower end
// on the first column and its upper on the last.
int column_of(double x, double lo, double hi) {
    return static_cast<int>(std::lround((x - static_cast<long double>(lo)) / (hi - lo) * (W - 1)));
}

oracle::BoundaryMethod oracle_method(estimate::BoundaryMethod m) {
    return m == estimate::BoundaryMethod::reflect       ? oracle::BoundaryMethod::reflect
           : m == estimate::BoundaryMethod::renormalize ? oracle::BoundaryMethod::renormalize
                                                        : oracle::BoundaryMethod::linear;
}

// The cells of a CSV line, an empty one as NaN.
std::vector<double> cells_of(const std::string& line) {
    std::vector<double> cells;
    std::size_t from = 0;
    while (true) {
        const std::size_t to = std::min(line.find(',', from), line.size());
        double v = std::nan("");
        if (to > from) std::from_chars(line.data() + from, line.data() + to, v);
        cells.push_back(v);
        if (to == line.size()) return cells;
        from = to + 1;
    }
}

// The heading and the rows of a CSV table.
struct Csv {
    std::string heading;
    std::vector<std::vector<double>> rows;
};
Csv csv_of(const std::string& text) {
    Csv csv;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (csv.heading.empty())
            csv.heading = line;
        else
            csv.rows.push_back(cells_of(line));
    }
    return csv;
}

std::vector<double> column(const Csv& csv, std::size_t k) {
    std::vector<double> cells;
    for (const std::vector<double>& row : csv.rows)
        cells.push_back(k < row.size() ? row[k] : std::nan(""));
    return cells;
}

}  // namespace

class OwnSamplesTest : public test_support::WindowsTest {
    Q_OBJECT

  private:
    QTemporaryDir folder;

    QString file(const QString& name, const QByteArray& text) {
        const QString path = folder.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Values one a line, each written so that it reads back to the same double.
    QString values_file(const QString& name, const std::vector<double>& values,
                        const QByteArray& header = "value\n") {
        QByteArray text = header;
        for (const double v : values)
            text += QByteArray::number(v, 'g', 17) + '\n';
        return file(name, text);
    }

    canvas::Picture& picture() { return windows->picture(); }

    const estimate::OwnSamples& own() const {
        const estimate::OwnSamples* loaded = form1->own_samples();
        if (!loaded) qFatal("no own samples are loaded");
        return *loaded;
    }

    // A curve of the picture's record: its x and its values, NaN at its gaps.
    struct Recorded {
        std::vector<double> x, values;
        std::vector<int> columns;
    };
    Recorded recorded(const std::string& name) {
        Recorded r;
        for (const canvas::Curve& curve : picture().curves())
            if (curve.name == name)
                for (const canvas::CurvePoint& p : curve.points) {
                    r.x.push_back(p.x);
                    r.values.push_back(p.value);
                    r.columns.push_back(p.column);
                }
        return r;
    }

    // Every load beside the window has ended and been swapped in or dropped.
    bool settle() {
        return QTest::qWaitFor([&] { return form1->load->settled(); }, 60000);
    }

    // Opens a file as a user does, and waits for its load.
    void open(const QString& path) {
        form1->open_file(path);
        QVERIFY(settle());
    }

    // What the window says on standard error while `work` runs.
    static QString standard_error_of(const std::function<void()>& work) {
        QTemporaryFile capture;
        if (!capture.open()) qFatal("cannot capture standard error");
        std::fflush(stderr);
        const int kept = ::dup(2);
        ::dup2(capture.handle(), 2);
        work();
        std::fflush(stderr);
        ::dup2(kept, 2);
        ::close(kept);
        capture.seek(0);
        return QString::fromUtf8(capture.readAll());
    }

    // A load from a FIFO lasts until the test closes its writing end, so
    // what happens while it runs needs no timing.
    QString fifo(const QString& name) {
        const QString path = folder.filePath(name);
        QFile::remove(path);
        if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

    // The FIFO's writing end, once a load has opened it for reading; closing
    // it ends the read, also where a test fails early. A cancelled load
    // closes its end at once, and what it would have read is dropped.
    struct Writer {
        int fd = -1;
        explicit Writer(const QString& path) {
            std::signal(SIGPIPE, SIG_IGN);  // a write without a reader fails with EPIPE
            if (!QTest::qWaitFor(
                    [&] {
                        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                        return fd >= 0;
                    },
                    60000))
                qFatal("nothing reads %s", qPrintable(path));
        }
        ~Writer() { close(); }
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        void put(const char* text) const {
            const auto size = static_cast<ssize_t>(std::strlen(text));
            const ssize_t written = ::write(fd, text, static_cast<std::size_t>(size));
            if (written != size && !(written < 0 && errno == EPIPE))
                qFatal("cannot write to the FIFO");
        }
        void close() {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    };

    // Columns of the bottom row that hold a tick.
    std::vector<int> tick_columns() {
        std::vector<int> columns;
        for (int x = 0; x < picture().width(); ++x)
            if (picture().pixel_at(x, 285) == kGray) columns.push_back(x);
        return columns;
    }

    // What a refused file must leave as it was: the picture, the samples
    // loaded with all that goes with them, and everything the window says
    // of them.
    struct State {
        std::vector<canvas::Colour> pixels;
        QStringList said;

        bool operator==(const State&) const = default;
    };

    State state() {
        QString proposed;
        form2->set_file_chooser([&](const QString& path) {
            proposed = path;
            return QString();  // cancelled: nothing is written
        });
        form2->save_picture();
        QString loaded = "no samples loaded";
        if (const estimate::OwnSamples* own = form1->own_samples()) {
            const estimate::SamplesOrigin& o = own->origin;
            const auto number = [](std::optional<double> v) {
                return v ? QString::number(*v, 'g', 17) : QString("none");
            };
            QStringList values;
            for (const double v : own->set->values())
                values << QString::number(v, 'g', 17);
            loaded =
                QStringList{QString::fromStdString(o.file),
                            QString::fromStdString(o.column_name),
                            QString::number(o.column_number),
                            QString::number(o.missing),
                            QString(o.logarithmic ? "log" : "linear"),
                            number(o.support_from),
                            number(o.support_to),
                            QString(estimate::method_key(own->method)),
                            number(own->spread),
                            o.spread_rule ? QString::fromUtf8(bandwidth::key(o.spread_rule->rule))
                                          : QString("no rule"),
                            own->range
                                ? number(own->range->first) + ":" + number(own->range->second)
                                : "default range",
                            values.join(',')}
                    .join("; ");
        }
        return {test_support::pixels_of(picture()),
                {loaded,
                 QString("own spread step %1, %2 shown %3")
                     .arg(form1->own_spread_slider->value())
                     .arg(form1->own_spread_edit->text())
                     .arg(form1->own_spread_slider->isVisibleTo(form1)),
                 QString("run spread position %1").arg(form1->TrackBar2->value()),
                 "page " + form1->PageControl1->currentWidget()->objectName(),
                 windows->governed_state(),
                 QString("label shown %1: %2")
                     .arg(form1->loaded_samples->isVisible())
                     .arg(form1->loaded_samples->text()),
                 "proposed name " + QFileInfo(proposed).fileName(),
                 "description " + form2->Image1->accessibleDescription(),
                 "readout at 0: " + form2->readout(0), "readout at 531: " + form2->readout(531)}};
    }

    // The oracle's curves for what is loaded, from what the test wrote: the
    // values in the samples' units, the spread, the bounds and the method.
    static std::vector<oracle::EstimatePoint> oracle_curves(std::vector<double> values,
                                                            double spread,
                                                            std::optional<double> lower,
                                                            std::optional<double> upper,
                                                            estimate::BoundaryMethod method,
                                                            const std::vector<double>& points) {
        oracle::EstimateCase c;
        c.values = std::move(values);
        c.sigma = spread;
        c.lower = lower;
        c.upper = upper;
        c.method = oracle_method(method);
        return oracle::estimate_at(c, points);
    }

  private slots:
    // The spread in the samples' units and the rule beside it: the rule's
    // value only where it reads differently (the spread moved from it), its
    // fallback where it took one.
    void theSpreadIsSaidInTheSamplesUnitsWithItsRule() {
        using bandwidth::Rule;
        const auto own = [](double spread, std::optional<estimate::SpreadRule> rule,
                            bool log = false) {
            estimate::OwnSamples o;
            o.origin.column_name = "wait (min)";
            o.origin.spread_rule = std::move(rule);
            o.origin.logarithmic = log;
            o.spread = spread;
            return o;
        };
        const estimate::SpreadRule sj{Rule::sheather_jones, {0.273, ""}};
        const estimate::SpreadRule same{Rule::scott, {0.27404, ""}};
        const estimate::SpreadRule fell{Rule::sheather_jones, {0.3351, "Silverman (no root)"}};
        const estimate::SpreadRule tiny{Rule::cross_validation, {1e-9, ""}};
        const struct {
            const char* name;
            estimate::OwnSamples own;
            QString words;
        } cases[] = {
            {"a rule reading differently", own(0.274, sj), "σ = 0.274 min (Sheather–Jones 0.273)"},
            {"a rule reading the same", own(0.274, same), "σ = 0.274 min (Scott)"},
            {"the rule's value exactly", own(0.3351, fell),
             "σ = 0.3351 min (Sheather–Jones: Silverman (no root))"},
            {"a fallback moved from", own(0.335, fell),
             "σ = 0.335 min (Sheather–Jones: Silverman (no root) 0.3351)"},
            {"a rule moved from, far", own(3.6e-5, tiny),
             "σ = 3.6e-05 min (cross-validation 1e-09)"},
            {"a value given, no rule", own(0.274, std::nullopt), "σ = 0.274 min"},
            {"a log scale", own(0.274, sj, true), "σ = 0.274 ln min (Sheather–Jones 0.273)"},
        };
        for (const auto& c : cases)
            QVERIFY2(spread_words(c.own) == c.words,
                     qPrintable(QString("%1: %2").arg(c.name, spread_words(c.own))));
        QCOMPARE(rule_choice(Rule::cross_validation, {0.1403, ""}, "min"),
                 QString("cross-validation  0.1403 min"));
    }

    // The own spread slider's 815 steps run from 1e-6 of the values' range
    // to 10 times it, each about 2 % wider than the last (10^(7/814)); every
    // step's spread comes back to that step, and a spread between two steps
    // to the nearer one on the ratio scale, held within the slider.
    void theOwnSliderStepsByRatiosFromAMillionthOfTheRangeToTenTimesIt() {
        const double range = 36, low = 1e-6 * range, high = 10 * range;
        const long double ratio = std::pow(10.0L, 7.0L / 814);
        QVERIFY(ratio > 1.0199L && ratio < 1.0201L);
        QCOMPARE(spread_at_position(0, low, high), low);
        QVERIFY(std::fabs(spread_at_position(814, low, high) / high - 1) <= 1e-15);
        for (int step = 0; step <= 814; ++step) {
            const long double expected = low * std::pow(10.0L, 7.0L * step / 814);
            const double spread = spread_at_position(step, low, high);
            QVERIFY2(std::fabs(spread / expected - 1) <= 1e-14,
                     qPrintable(QString("step %1: %2").arg(step).arg(spread, 0, 'g', 17)));
            QCOMPARE(position_of_spread(spread, low, high), step);
            if (step == 814) continue;
            // Just either side of the geometric middle of two steps.
            const long double middle = expected * std::sqrt(ratio);
            QCOMPARE(position_of_spread(static_cast<double>(middle * (1 - 1e-9L)), low, high),
                     step);
            QCOMPARE(position_of_spread(static_cast<double>(middle * (1 + 1e-9L)), low, high),
                     step + 1);
        }
        QCOMPARE(position_of_spread(low / 2, low, high), 0);
        QCOMPARE(position_of_spread(high * 2, low, high), 814);
        QCOMPARE(position_of_spread(1e300, low, high), 814);
    }

    // Four values and a missing cell: their ticks over the default range,
    // three of Silverman's spreads beyond the values (0.73018846713797680
    // for 2, 4, 4, 5.5, 8), the spread exactly the rule's, the own slider in
    // place of the run's, and a display whose record, readout, data and
    // description are those of the estimate at the picture's columns.
    void aFileGivesItsTicksItsSpreadAndTheDisplay() {
        form1->PageControl1->setCurrentWidget(form1->TabSheet3);
        form1->show();
        form1->load_file(file("five.csv", "# five values\nvalue\n2\n4\n4\n5.5\nNA\n8\n"), {});
        QCOMPARE(windows->errors, QStringList());
        QCOMPARE(form1->PageControl1->currentWidget(), form1->TabSheet2);
        const std::vector<double> values = {2, 4, 4, 5.5, 8};
        const double h = silverman(values);
        QVERIFY(std::fabs(h / 0.7301884671379768 - 1) <= 1e-15);
        const estimate::OwnSamples& loaded = own();
        QCOMPARE(std::vector<double>(loaded.set->values().begin(), loaded.set->values().end()),
                 values);
        QCOMPARE(loaded.origin.file, std::string("five.csv"));
        QCOMPARE(loaded.origin.column_name, std::string("value"));
        QCOMPARE(loaded.origin.missing, std::int64_t{1});
        QVERIFY(!loaded.origin.support_from && !loaded.origin.support_to);
        QVERIFY(!loaded.boundary().declared());
        QVERIFY(loaded.origin.spread_rule &&
                loaded.origin.spread_rule->rule == bandwidth::Rule::silverman);
        QCOMPARE(loaded.spread, loaded.origin.spread_rule->estimate.value);
        QVERIFY2(std::fabs(loaded.spread / h - 1) <= 1e-14,
                 qPrintable(QString::number(loaded.spread, 'g', 17)));

        const double s = loaded.spread;
        const double lo = static_cast<double>(2 - 3.0L * s), hi = static_cast<double>(8 + 3.0L * s);
        QCOMPARE(loaded.shown_range(), std::pair(lo, hi));
        QCOMPARE(tick_columns(), (std::vector<int>{112, 214, 291, 419}));
        QCOMPARE(test_support::count_of(picture(), kGray), 4 * 6);
        QCOMPARE(test_support::count_of(picture(), canvas::kWhite), W * 286 - 4 * 6);

        QVERIFY(form1->own_spread_slider->isVisibleTo(form1));
        QVERIFY(form1->own_spread_edit->isVisibleTo(form1));
        QVERIFY(!form1->TrackBar2->isVisibleTo(form1));
        QCOMPARE(form1->own_spread_slider->value(), step_of(h, 6));
        QCOMPARE(form1->own_spread_edit->text().toDouble(), s);
        QCOMPARE(windows->governed_state(), QString("buttons 1111 sliders 111 cursor default"));
        QVERIFY(form1->loaded_samples->isVisible());
        QCOMPARE(form1->loaded_samples->text().section('\n', 0, 2),
                 QString("five.csv\ncolumn 1, value\n5 samples, 1 missing"));
        QVERIFY2(form1->loaded_samples->text().section('\n', 3).startsWith("σ = 0.7302 "),
                 qPrintable(form1->loaded_samples->text()));
        QCOMPARE(form1->loaded_samples->toolTip(),
                 QString("five.csv\ncolumn 1, value\nσ = 0.7302 value units (Silverman)"));
        QVERIFY2(
            form1->own_spread_slider->toolTip().endsWith(": σ = 0.7302 value units (Silverman)"),
            qPrintable(form1->own_spread_slider->toolTip()));

        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());
        QCOMPARE(picture().curves().size(), std::size_t{1});
        const Recorded density = recorded("density");
        QCOMPARE(density.x.size(), std::size_t{W});
        QCOMPARE(density.x.front(), lo);
        QCOMPARE(density.x.back(), hi);
        for (int g = 0; g < W; ++g) {
            QCOMPARE(density.columns[g], g);
            QVERIFY(std::fabs(density.x[g] -
                              (lo + (hi - static_cast<long double>(lo)) * g / 531)) <= 1e-15 * hi);
        }
        const auto want = oracle_curves(values, s, {}, {}, {}, density.x);
        const std::string off = test_support::departure(density.values, want, 0, s);
        QVERIFY2(off.empty(), off.c_str());

        // The readout in the file's units; the column's header names no unit.
        const QString readout = form2->readout(0);
        QVERIFY2(
            readout.contains("column 0, x = " + QString::number(lo, 'g', 6) + " value units<br>"),
            qPrintable(readout));
        const QRegularExpressionMatch said =
            QRegularExpression("density = ([^ ]+) 1/\\(value units\\)</p>").match(readout);
        QVERIFY2(said.hasMatch(), qPrintable(readout));
        QVERIFY(std::fabs(said.captured(1).toDouble() / static_cast<double>(want[0].density) - 1) <=
                5e-6);

        const Csv data = csv_of(form2->data_table(table_writer::csv));
        QCOMPARE(data.heading, std::string("x,density (1/(value units))"));
        QCOMPARE(data.rows.size(), std::size_t{W});
        QCOMPARE(column(data, 0), density.x);
        const std::string data_off = test_support::departure(column(data, 1), want, 0, s);
        QVERIFY2(data_off.empty(), data_off.c_str());

        QCOMPARE(form2->Image1->accessibleDescription(),
                 QString("Monte Carlo: derived functions of 5 samples from five.csv, drawn from "
                         "%1 to %2 value units, no boundary, at σ = 0.7302 value units "
                         "(Silverman); curves density (1/(value units)).")
                     .arg(shortest(lo), shortest(hi)));

        form1->Button5->click();
        QCOMPARE(form1->own_samples(), nullptr);
        QVERIFY(!form2->readout(531).contains("value units"));
        QVERIFY(form1->TrackBar2->isVisibleTo(form1));
        QVERIFY(!form1->own_spread_slider->isVisibleTo(form1));
        QVERIFY(!form1->own_spread_edit->isVisibleTo(form1));
    }

    // Every curve of the display, with and without declared bounds and by
    // each boundary, on a log scale too, is the estimate at the picture's
    // columns over the range shown: from a declared bound, else from three
    // spreads beyond the values.
    // Values with counts, opened as the window opens a named file (read
    // beside its thread) and as --render loads one: the values repeated,
    // the label and its tooltip saying what counted them.
    void countsStandForTheirValuesRepeatedAndTheLabelSaysSo() {
        const QString path = file("visits.csv", "stay,people\n4,2\nNA,3\n2,1\n8,\n5.5,0\n4.5,3\n");
        SamplesOptions counted;
        counted.named_column = "stay";
        counted.weighing = samples_reader::Weighing::counts;
        counted.weights_column = "people";
        for (const bool beside : {true, false}) {
            if (beside) {
                form1->open_named_file(path, counted);
                QVERIFY(settle());
            } else {
                QCOMPARE(form1->load_file(path, counted), std::nullopt);
            }
            QCOMPARE(windows->errors, QStringList());
            const estimate::OwnSamples& loaded = own();
            QCOMPARE(std::vector<double>(loaded.set->values().begin(), loaded.set->values().end()),
                     (std::vector<double>{2, 4, 4, 4.5, 4.5, 4.5}));
            QCOMPARE(loaded.origin.missing, std::int64_t{2});
            QCOMPARE(loaded.origin.weighing, std::string("counts from people, n = 6"));
            QCOMPARE(form1->loaded_samples->text().section('\n', 0, 3),
                     QString("visits.csv\ncolumn 1, stay\ncounts from people, n = 6\n"
                             "6 samples, 2 missing"));
            QCOMPARE(form1->loaded_samples->toolTip().section('\n', 0, 2),
                     QString("visits.csv\ncolumn 1, stay\ncounts from people, n = 6"));
        }
    }

    void theDisplayIsTheEstimateAtThePicturesColumns_data() {
        QTest::addColumn<QString>("support");  // "A:B", "A:" or ":B" in the file's units; "" none
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("logarithmic");
        QTest::addColumn<double>("spread");  // in the samples' units
        using M = estimate::BoundaryMethod;
        const auto row = [](const char* name, const char* support, M method, bool log,
                            double spread) {
            QTest::newRow(name) << QString(support) << static_cast<int>(method) << log << spread;
        };
        row("no boundary", "", M::reflect, false, 0.6);
        row("reflected at 0", "0:", M::reflect, false, 0.6);
        row("renormalized above 0", "0:", M::renormalize, false, 0.6);
        row("the linear kernel at 0", "0:", M::linear, false, 0.6);
        row("reflected at 0 and 12", "0:12", M::reflect, false, 0.9);
        row("the linear kernel at 0 and 12", "0:12", M::linear, false, 0.9);
        row("renormalized below 12", ":12", M::renormalize, false, 0.4);
        row("a log scale without a bound", "", M::reflect, true, 0.3);
        row("a log scale reflected at 0.01", "0.01:", M::reflect, true, 0.3);
        row("a log scale, the linear kernel at 0.01 and 20", "0.01:20", M::linear, true, 0.5);
    }
    void theDisplayIsTheEstimateAtThePicturesColumns() {
        QFETCH(QString, support);
        QFETCH(int, method);
        QFETCH(bool, logarithmic);
        QFETCH(double, spread);
        test_support::Uniform u{41};
        std::vector<double> values;
        for (int i = 0; i < 80; ++i)
            values.push_back(i % 4 ? 0.05 - 2 * std::log(u()) : 6 + 4 * u());  // a decay, a block
        const auto [smallest_value, largest_value] =
            std::minmax_element(values.begin(), values.end());
        if (*smallest_value < 0.01 || *largest_value > 12)
            qFatal("the fixture leaves the support: %g to %g", *smallest_value, *largest_value);
        SamplesOptions options;
        const QStringList ends = support.split(':');
        if (!support.isEmpty() && !ends[0].isEmpty()) options.from = ends[0].toDouble();
        if (!support.isEmpty() && !ends[1].isEmpty()) options.to = ends[1].toDouble();
        options.boundary = static_cast<estimate::BoundaryMethod>(method);
        options.logarithmic = logarithmic;
        options.spread_value = spread;
        QCOMPARE(form1->load_file(values_file("decay.csv", values), options), std::nullopt);
        QCOMPARE(own().spread, spread);
        for (QCheckBox* box : form1->derived_boxes())
            box->setChecked(true);
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());

        // The samples and the bounds in the samples' units.
        std::vector<double> samples = values;
        std::optional<double> lower = options.from, upper = options.to;
        if (logarithmic) {
            for (double& v : samples)
                v = std::log(v);
            if (lower) lower = std::log(*lower);
            if (upper) upper = std::log(*upper);
        }
        const auto [smallest, top] = std::minmax_element(samples.begin(), samples.end());
        const double lo = lower ? *lower : static_cast<double>(*smallest - 3.0L * spread);
        const double hi = upper ? *upper : static_cast<double>(*top + 3.0L * spread);
        QCOMPARE(picture().curves().size(), std::size_t{5});
        const Recorded first = recorded("density");
        QCOMPARE(first.x.size(), std::size_t{W});
        QCOMPARE(first.x.front(), lo);
        QCOMPARE(first.x.back(), hi);
        const auto want = oracle_curves(samples, spread, lower, upper, options.boundary, first.x);
        for (int type = 0; type < 5; ++type) {
            const Recorded curve = recorded(test_support::own_curve_names[type]);
            QCOMPARE(curve.x, first.x);
            const std::string off = test_support::departure(curve.values, want, type, spread);
            QVERIFY2(off.empty(), off.c_str());
        }
    }

    // Where the samples in reach weigh less than one sample at its peak (a
    // wide gap in the values, a small spread), the running mean and spread
    // are undefined, exactly there: the curves break, the data's cells are
    // empty, and the readout and the description say so. The density is
    // defined everywhere.
    void theMeanAndSpreadAreUndefinedWhereTheSamplesInReachWeighLessThanOne() {
        form1->show();
        // Two runs of values a tenth apart, and one far beyond.
        std::vector<double> values;
        for (int i = 0; i <= 20; ++i)
            values.push_back(1 + i / 10.0);
        for (int i = 0; i <= 10; ++i)
            values.push_back(50 + i / 10.0);
        values.push_back(100);
        QCOMPARE(form1->load_file(values_file("apart.csv", values, ""), {}), std::nullopt);
        form1->set_own_spread(0.2);
        QCOMPARE(own().spread, 0.2);
        for (QCheckBox* box : {form1->CheckBox1, form1->CheckBox2, form1->CheckBox3})
            box->setChecked(true);
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());
        const Recorded density = recorded("density"), mean = recorded("running_mean"),
                       spread = recorded("running_spread");
        const double lo = static_cast<double>(1 - 3.0L * 0.2),
                     hi = static_cast<double>(100 + 3.0L * 0.2);
        QCOMPARE(density.x.front(), lo);
        QCOMPARE(density.x.back(), hi);
        const auto want = oracle_curves(values, 0.2, {}, {}, {}, density.x);
        std::vector<int> undefined;
        for (int g = 0; g < W; ++g) {
            QVERIFY2(std::fabs(want[g].s[0] - 1) > 1e-6L, "the fixture has a column on the edge");
            if (want[g].s[0] < 1) undefined.push_back(g);
        }
        QVERIFY2(undefined.size() > 100 && undefined.size() < 520,
                 qPrintable(QString::number(undefined.size())));
        for (const Recorded* curve : {&mean, &spread}) {
            std::vector<int> gaps;
            for (int g = 0; g < W; ++g)
                if (std::isnan(curve->values[g])) gaps.push_back(g);
            QCOMPARE(gaps, undefined);
        }
        QVERIFY(std::none_of(density.values.begin(), density.values.end(),
                             [](double v) { return std::isnan(v); }));
        for (int type : {0, 1, 2}) {
            const Recorded& curve = type == 0 ? density : type == 1 ? mean : spread;
            const std::string off = test_support::departure(curve.values, want, type, 0.2);
            QVERIFY2(off.empty(), off.c_str());
        }

        // A column in the middle of a gap: no line of the mean or the spread crosses it.
        const int gap = undefined[undefined.size() / 2];
        for (const canvas::Colour colour : {canvas::plot_colours[7], canvas::plot_colours[8]})
            for (int y = 0; y < picture().height(); ++y)
                QVERIFY2(picture().pixel_at(gap, y) != colour, qPrintable(QString::number(y)));
        const QString readout = form2->readout(gap);
        QVERIFY2(readout.contains("running_mean: no samples within reach<br>") &&
                     readout.endsWith("running_spread: no samples within reach</p>"),
                 qPrintable(readout));
        QVERIFY(form2->readout(0).contains(" units<br>"));
        const std::string text = form2->data_table(table_writer::csv);
        const Csv data = csv_of(text);
        QCOMPARE(data.heading, std::string("x,density (1/units),running_mean (units),"
                                           "running_spread (units²)"));
        for (int g = 0; g < W; ++g) {
            const bool gap_here = std::binary_search(undefined.begin(), undefined.end(), g);
            QCOMPARE(std::isnan(data.rows[g][2]), gap_here);
            QCOMPARE(std::isnan(data.rows[g][3]), gap_here);
            QVERIFY(!std::isnan(data.rows[g][1]));
        }
        QVERIFY(text.find(",,\r\n") != std::string::npos);
        QCOMPARE(form2->Image1->accessibleDescription(),
                 QString("Monte Carlo: derived functions of 33 samples from apart.csv, drawn from "
                         "%1 to %2 units, no boundary, at σ = 0.2 units (Silverman %3); curves "
                         "density (1/units), running mean (units), running spread (units²); "
                         "running mean and running spread undefined in %4 of 532 columns, with "
                         "no samples within reach.")
                     .arg(shortest(lo), shortest(hi), QString::number(silverman(values), 'g', 4))
                     .arg(undefined.size()));
    }

    // The spread of own samples, set three ways: the slider's step, typed in
    // its edit (Enter takes a number within the spreads a user can set
    // exactly; anything else turns the edit pink and keeps the spread), and
    // set_own_spread, as a rule's value is set: exactly, beyond those spreads
    // too. The slider, the edit, the label and the tooltips follow, and Live
    // draws again.
    void theSpreadIsSetByItsSliderItsEditOrExactly() {
        form1->show();
        const std::vector<double> values = {2, 4, 4, 5.5, 8};
        QCOMPARE(form1->load_file(values_file("five.csv", values), {}), std::nullopt);
        const double low = 6e-6, high = 60;  // 1e-6 and 10 times the range 6
        form1->live_action->setChecked(true);
        form1->Button6->click();
        const auto redrawn = [&] {
            const std::vector<canvas::Colour> before = test_support::pixels_of(picture());
            form1->live->flush();
            return test_support::pixels_of(picture()) != before;
        };
        const auto density_off = [&] {
            const Recorded density = recorded("density");
            return test_support::departure(
                density.values, oracle_curves(values, own().spread, {}, {}, {}, density.x), 0,
                own().spread);
        };

        form1->own_spread_slider->setValue(400);
        const long double at_400 = low * std::pow(10.0L, 7.0L * 400 / 814);
        QVERIFY(std::fabs(own().spread / at_400 - 1) <= 1e-14);
        QCOMPARE(form1->own_spread_edit->text(), QString::number(own().spread, 'g', 4));
        QCOMPARE(form1->loaded_samples->toolTip().section('\n', 2, 2),
                 QString("σ = %1 value units (Silverman 0.7302)")
                     .arg(QString::number(own().spread, 'g', 4)));
        QVERIFY2(redrawn(), "live redraw followed the slider");
        std::string off = density_off();
        QVERIFY2(off.empty(), off.c_str());

        form1->set_own_spread(0.5);
        QCOMPARE(own().spread, 0.5);
        QCOMPARE(form1->own_spread_slider->value(), step_of(0.5, 6));
        QCOMPARE(form1->own_spread_edit->text(), QString("0.5"));
        QVERIFY(redrawn());
        QVERIFY((off = density_off()).empty());
        // A rule's value is used as it is, beyond the slider's ends too.
        form1->set_own_spread(1e9);
        QCOMPARE(own().spread, 1e9);
        QCOMPARE(form1->own_spread_slider->value(), 814);
        form1->set_own_spread(1e-12);
        QCOMPARE(own().spread, 1e-12);
        QCOMPARE(form1->own_spread_slider->value(), 0);

        const auto type = [&](const QString& text) {
            form1->own_spread_edit->selectAll();
            QTest::keyClicks(form1->own_spread_edit, text);
            QTest::keyClick(form1->own_spread_edit, Qt::Key_Return);
        };
        type("0.25");
        QCOMPARE(own().spread, 0.25);
        QVERIFY(!own().origin.spread_rule);
        QCOMPARE(form1->own_spread_slider->value(), step_of(0.25, 6));
        QVERIFY(form1->own_spread_edit->styleSheet().isEmpty());
        QVERIFY2(form1->loaded_samples->toolTip().endsWith("\nσ = 0.25 value units"),
                 qPrintable(form1->loaded_samples->toolTip()));
        QVERIFY(redrawn());
        QVERIFY2((off = density_off()).empty(), off.c_str());
        // 1e-6 and 10 times the range are the ends, both taken; a typed value
        // that reads the same as one above is taken to the bit.
        for (const auto& [text, value] : {std::pair{"6e-6", low}, std::pair{"60", high},
                                          std::pair{" 0.1234567890123 ", 0.1234567890123}}) {
            type(text);
            QCOMPARE(own().spread, value);
            QVERIFY(form1->own_spread_edit->styleSheet().isEmpty());
        }
        form1->live->flush();
        const std::vector<canvas::Colour> kept = test_support::pixels_of(picture());
        for (const char* refused : {"60.0001", "5.9e-6", "0", "-1", "abc", "1,5", ""}) {
            type(refused);
            QVERIFY2(form1->own_spread_edit->styleSheet().contains("#ffe0e0"), refused);
            QCOMPARE(own().spread, 0.1234567890123);
            QCOMPARE(form1->own_spread_edit->toolTip(),
                     QString("A spread from 6e-06 to 60 value units"));
            form1->live->flush();
            QVERIFY2(test_support::pixels_of(picture()) == kept, refused);
        }
        type("3");
        QCOMPARE(own().spread, 3.0);
        QVERIFY2(form1->own_spread_edit->styleSheet().isEmpty(), "the pink goes once taken");
        QVERIFY(form1->own_spread_edit->toolTip().endsWith(": σ = 3 value units"));
        QCOMPARE(windows->errors, QStringList());
    }

    // A rule chosen in the picture's menu is recorded with the samples and
    // sets the spread to its value exactly; a display shown is drawn again at
    // once, Live or not, and the label, the slider and its tooltip follow.
    // The rules are worked out beside the window's thread: until their end
    // comes back to it, the entries are disabled and say so, and then fill
    // in, the menu open or not. After a run the menu is gone. The Picture
    // and the Figure both follow, Live on or off.
    void theSpreadMenuSetsTheRulesValueAndRedrawsAtOnce_data() {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("figure");
        QTest::newRow("the Picture, Live off") << false << false;
        QTest::newRow("the Picture, Live on") << true << false;
        QTest::newRow("the Figure, Live off") << false << true;
        QTest::newRow("the Figure, Live on") << true << true;
    }
    void theSpreadMenuSetsTheRulesValueAndRedrawsAtOnce() {
        QFETCH(bool, live);
        QFETCH(bool, figure);
        form1->live_action->setChecked(live);
        form2->figure_action->setChecked(figure);
        QVERIFY(form2->actions().contains(form1->spread_menu->menuAction()));
        QVERIFY(!form1->spread_menu->menuAction()->isVisible());
        const std::vector<double> values = {2, 4, 4, 5.5, 8};
        form1->load_file(values_file("five.csv", values), {});
        form1->Button6->click();
        QVERIFY(form1->spread_menu->menuAction()->isVisible());
        form1->set_own_spread(0.01);
        const std::vector<canvas::Colour> before = test_support::pixels_of(picture());

        emit form1->spread_menu->aboutToShow();
        QStringList working;
        for (QAction* entry : form1->spread_menu->actions()) {
            QVERIFY2(!entry->isEnabled(), qPrintable(entry->text()));
            working << entry->text();
        }
        QCOMPARE(working, QStringList({"Scott  working out…", "Silverman  working out…",
                                       "Sheather–Jones  working out…",
                                       "improved Sheather–Jones  working out…",
                                       "cross-validation  working out…"}));
        QVERIFY(form1->spread_rules->running());
        QVERIFY(QTest::qWaitFor([&] { return form1->spread_rules->settled(); }, 60000));
        const QList<QAction*> entries = form1->spread_menu->actions();
        QCOMPARE(entries.size(), 5);
        QStringList checked;
        for (QAction* entry : entries) {
            QVERIFY2(entry->text().endsWith(" value units"), qPrintable(entry->text()));
            QVERIFY(entry->isEnabled());
            if (entry->isChecked()) checked << entry->text().section("  ", 0, 0);
        }
        QCOMPARE(checked, QStringList{"Silverman"});
        QVERIFY(entries[2]->text().startsWith("Sheather–Jones  "));
        entries[2]->trigger();

        const double h = bandwidth::estimate(bandwidth::Rule::sheather_jones, values, 6).value;
        QCOMPARE(own().spread, h);
        QVERIFY(own().origin.spread_rule &&
                own().origin.spread_rule->rule == bandwidth::Rule::sheather_jones);
        QCOMPARE(form1->own_spread_slider->value(), step_of(h, 6));
        const QString words = "σ = " + QString::number(h, 'g', 4) + " value units (Sheather–Jones)";
        QVERIFY2(form1->own_spread_slider->toolTip().endsWith(": " + words),
                 qPrintable(form1->own_spread_slider->toolTip()));
        QVERIFY2(form1->loaded_samples->toolTip().endsWith("\n" + words),
                 qPrintable(form1->loaded_samples->toolTip()));
        QVERIFY2(test_support::pixels_of(picture()) != before, "the display was not drawn again");
        const Recorded density = recorded("density");
        QCOMPARE(density.x.front(), static_cast<double>(2 - 3.0L * h));
        const std::string off = test_support::departure(
            density.values, oracle_curves(values, h, {}, {}, {}, density.x), 0, h);
        QVERIFY2(off.empty(), off.c_str());
        QVERIFY2(form2->Image1->accessibleDescription().contains(", at " + words + ";"),
                 qPrintable(form2->Image1->accessibleDescription()));
        if (live) form1->live->flush();
        const Recorded live_drawn = recorded("density");
        QCOMPARE(live_drawn.values, density.values);
        if (figure) {
            QVERIFY(form2->figure_view->wait_for_view(10000));
            const figure::Figure& shown = form2->figure_view->shown();
            QVERIFY(shown.spread && *shown.spread == h);
            const figure::Series& curve = shown.panels.at(0).series.at(0);
            const std::string figure_off = test_support::departure(
                curve.y, oracle_curves(values, h, {}, {}, {}, curve.x), 0, h);
            QVERIFY2(figure_off.empty(), figure_off.c_str());
        }
        emit form1->spread_menu->aboutToShow();
        QVERIFY(form1->spread_menu->actions()[2]->isChecked());

        form1->Button5->click();
        QVERIFY(!form1->spread_menu->menuAction()->isVisible());
        QVERIFY(!form1->TrackBar2->toolTip().contains("σ ="));
    }

    // "Boundary" is in the picture's menu while a bound is declared: each
    // method, chosen there, draws a display shown again at once, as the
    // estimate by that method, and the description names it; a picture of
    // the ticks alone stays as it is.
    void theBoundaryMenuChoosesHowTheDensityMeetsTheBound() {
        const std::vector<double> values = {0.5, 0.75, 1, 1.5, 2, 3, 5};
        QVERIFY(form2->actions().contains(form1->boundary_menu->menuAction()));
        QCOMPARE(form1->load_file(values_file("near.csv", values), {}), std::nullopt);
        QVERIFY(!form1->boundary_menu->menuAction()->isVisible());
        SamplesOptions above_0;
        above_0.from = 0.0;
        above_0.spread_value = 0.5;
        QCOMPARE(form1->load_file(values_file("near.csv", values), above_0), std::nullopt);
        QVERIFY(form1->boundary_menu->menuAction()->isVisible());
        emit form1->boundary_menu->aboutToShow();
        QList<QAction*> entries = form1->boundary_menu->actions();
        QStringList captions, checked;
        for (QAction* entry : entries) {
            captions << entry->text();
            if (entry->isChecked()) checked << entry->text();
        }
        QCOMPARE(captions, QStringList({"Reflect at the bounds", "Renormalize to the support",
                                        "Linear boundary kernel"}));
        QCOMPARE(checked, QStringList{"Reflect at the bounds"});

        // Only the ticks shown: the method changes, the picture does not.
        const std::vector<canvas::Colour> ticks = test_support::pixels_of(picture());
        entries[2]->trigger();
        QCOMPARE(own().method, estimate::BoundaryMethod::linear);
        QVERIFY(test_support::pixels_of(picture()) == ticks);

        form1->Button6->click();
        const struct {
            int entry;
            estimate::BoundaryMethod method;
            const char* words;
        } choices[] = {{1, estimate::BoundaryMethod::renormalize, "renormalized to [0, ∞)"},
                       {0, estimate::BoundaryMethod::reflect, "reflected at 0"},
                       {2, estimate::BoundaryMethod::linear, "linear boundary kernel at 0"}};
        for (const auto& choice : choices) {
            const std::vector<canvas::Colour> before = test_support::pixels_of(picture());
            emit form1->boundary_menu->aboutToShow();
            entries = form1->boundary_menu->actions();
            entries[choice.entry]->trigger();
            QCOMPARE(own().method, choice.method);
            QVERIFY2(test_support::pixels_of(picture()) != before, choice.words);
            const Recorded density = recorded("density");
            QCOMPARE(density.x.front(), 0.0);
            const std::string off = test_support::departure(
                density.values, oracle_curves(values, 0.5, 0.0, {}, choice.method, density.x), 0,
                0.5);
            QVERIFY2(off.empty(), off.c_str());
            QVERIFY2(form2->Image1->accessibleDescription().contains(
                         QString(", drawn from 0 to 6.5 value units, %1, at σ = 0.5 value units;")
                             .arg(choice.words)),
                     qPrintable(form2->Image1->accessibleDescription()));
            emit form1->boundary_menu->aboutToShow();
            QVERIFY(form1->boundary_menu->actions()[choice.entry]->isChecked());
        }
        QCOMPARE(windows->errors, QStringList());
        form1->Button5->click();
        QVERIFY(!form1->boundary_menu->menuAction()->isVisible());
    }

    // Values four to six spreads above a bound: there the linear boundary
    // kernel's density is negative and drawn as 0, its derivatives too, in
    // as many columns as the oracle finds, which the description counts.
    void theLinearKernelsNegativeDensityIsDrawnAsZero() {
        std::vector<double> values;
        for (int i = 0; i < 20; ++i)
            values.push_back(2 + i / 19.0);
        SamplesOptions options;
        options.from = 0.0;
        options.boundary = estimate::BoundaryMethod::linear;
        options.spread_value = 0.5;
        QCOMPARE(form1->load_file(values_file("far.csv", values), options), std::nullopt);
        for (QCheckBox* box : {form1->CheckBox1, form1->CheckBox4, form1->CheckBox5})
            box->setChecked(true);
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());
        const Recorded density = recorded("density");
        QCOMPARE(density.x.front(), 0.0);
        QCOMPARE(density.x.back(), 3 + 3 * 0.5);
        const auto want = oracle_curves(values, 0.5, 0.0, {}, options.boundary, density.x);
        // A column whose density lies within the estimate's accuracy (1e-10
        // of its largest value) of 0 may fall on either side of the clip.
        long double largest = 0;
        for (const oracle::EstimatePoint& p : want)
            largest = std::max(largest, p.density);
        std::size_t clipped = 0, on_the_edge = 0;
        for (int g = 0; g < W; ++g) {
            if (std::fabs(want[g].unclipped) <= 1e-10L * largest) {
                ++on_the_edge;
                QVERIFY(std::fabs(density.values[g]) <= 1e-10 * static_cast<double>(largest));
            } else if (want[g].clipped) {
                ++clipped;
                QCOMPARE(density.values[g], 0.0);
                QCOMPARE(recorded("first_derivative").values[g], 0.0);
            }
        }
        QVERIFY(clipped > 20 && clipped < 300);
        QVERIFY2(form1->own_clipped_columns() >= clipped &&
                     form1->own_clipped_columns() <= clipped + on_the_edge,
                 qPrintable(QString("%1 clipped, the oracle %2 and %3 on the edge")
                                .arg(form1->own_clipped_columns())
                                .arg(clipped)
                                .arg(on_the_edge)));
        for (int type : {0, 3, 4}) {
            const Recorded curve = recorded(test_support::own_curve_names[type]);
            const std::string off = test_support::departure(curve.values, want, type, 0.5);
            QVERIFY2(off.empty(), off.c_str());
        }
        QVERIFY2(form2->Image1->accessibleDescription().endsWith(
                     QString("; density drawn as 0 where the linear boundary kernel is negative, "
                             "in %1 of 532 columns.")
                         .arg(clipped)),
                 qPrintable(form2->Image1->accessibleDescription()));
        form1->choose_boundary(estimate::BoundaryMethod::reflect);
        QCOMPARE(form1->own_clipped_columns(), std::size_t{0});
        QVERIFY(!form2->Image1->accessibleDescription().contains("negative"));
    }

    // A range given in the file's units is where the ticks and the curves
    // are drawn and what the description says; on a log scale it is kept as
    // its logarithms.
    void aRangeSetsWhereTheSamplesAreDrawn() {
        SamplesOptions options;
        options.range = std::pair{0.0, 20.0};
        QCOMPARE(form1->load_file(values_file("five.csv", {2, 4, 4, 5.5, 8}), options),
                 std::nullopt);
        QCOMPARE(own().shown_range(), std::pair(0.0, 20.0));
        QCOMPARE(tick_columns(), (std::vector<int>{53, 106, 146, 212}));
        form1->Button6->click();
        Recorded density = recorded("density");
        QCOMPARE(density.x.front(), 0.0);
        QCOMPARE(density.x.back(), 20.0);
        QVERIFY2(form2->Image1->accessibleDescription().contains(
                     "5 samples from five.csv, drawn from 0 to 20 value units, no boundary"),
                 qPrintable(form2->Image1->accessibleDescription()));

        const std::vector<double> sizes = {1, 10, 100, 1000};
        options.range = std::pair{0.5, 2000.0};
        options.logarithmic = true;
        QCOMPARE(form1->load_file(values_file("sizes.csv", sizes, "size (bytes)\n"), options),
                 std::nullopt);
        const double lo = std::log(0.5), hi = std::log(2000.0);
        QCOMPARE(own().shown_range(), std::pair(lo, hi));
        std::vector<int> columns;
        for (const double v : sizes)
            columns.push_back(column_of(std::log(v), lo, hi));
        QCOMPARE(columns, (std::vector<int>{44, 192, 339, 487}));
        QCOMPARE(tick_columns(), columns);
        form1->Button6->click();
        density = recorded("density");
        QCOMPARE(density.x.front(), lo);
        QCOMPARE(density.x.back(), hi);
        QVERIFY2(form2->Image1->accessibleDescription().contains(
                     QString("4 samples from sizes.csv, drawn from %1 to %2 bytes on a log scale, "
                             "no boundary")
                         .arg(shortest(std::exp(lo)), shortest(std::exp(hi)))),
                 qPrintable(form2->Image1->accessibleDescription()));
        QCOMPARE(windows->errors, QStringList());
    }

    // Where several columns hold numbers and none was named, the label and
    // its tooltip say which was taken; a named column is not noted. For a
    // file named on the command line, standard error says it too.
    void theColumnTakenIsNotedWhereSeveralHoldNumbers() {
        const QString path =
            file("rain.csv", "year,rain (mm)\n2001,1.5\n2002,2.25\n2003,0.75\n2004,3\n");
        const QString note = "took \"year\" (column 1 of 2 with numbers; --column names another)";
        QCOMPARE(form1->load_file(path, {}), std::nullopt);
        QCOMPARE(own().origin.column_note, note.toStdString());
        const QFontMetrics metrics(form1->loaded_samples->font());
        QCOMPARE(form1->loaded_samples->text().section('\n', 1, 1),
                 metrics.elidedText("column 1 of 2 with numbers, year", Qt::ElideMiddle,
                                    form1->loaded_samples->width()));
        QCOMPARE(form1->loaded_samples->toolTip().section('\n', 1, 1),
                 QString("column 1 of 2 with numbers, year"));
        QVERIFY2(form1->loaded_samples->toolTip().endsWith('\n' + note),
                 qPrintable(form1->loaded_samples->toolTip()));

        SamplesOptions rain;
        rain.named_column = "rain (mm)";
        QCOMPARE(form1->load_file(path, rain), std::nullopt);
        QCOMPARE(own().origin.column_note, std::string());
        QCOMPARE(form1->loaded_samples->text().section('\n', 1, 1), QString("column 2, rain (mm)"));
        QVERIFY(!form1->loaded_samples->toolTip().contains("took"));

        const QString said = standard_error_of([&] {
            form1->open_named_file(path, {});
            QVERIFY(settle());
        });
        QVERIFY2(said.contains("kernova: " + note + "\n"), qPrintable(said));
        QCOMPARE(own().origin.column_name, std::string("year"));
        QCOMPARE(windows->errors, QStringList());
    }

    // Values that are all multiples of 0.1, at a spread below 0.05: the
    // label's fifth line, its tooltip, the description and (for a file
    // named on the command line) standard error say that the spread shows
    // the rounding. From 0.05 up, and on a log scale, nothing is said.
    void aSpreadBelowHalfTheRoundingIsNoted() {
        const QString path = file("tenths.csv", "1.2\n1.5\n2.3\n2.3\n3.1\n4.7\n3.9\n");
        const QString note =
            "values rounded to 0.1: a spread below 0.05 shows the rounding, not the distribution";
        QCOMPARE(form1->load_file(path, {}), std::nullopt);
        QCOMPARE(form1->loaded_samples->text().count('\n'), 3);
        form1->set_own_spread(0.0499);
        const QStringList lines = form1->loaded_samples->text().split('\n');
        QCOMPARE(lines.size(), 5);
        const QFontMetrics metrics(form1->loaded_samples->font());
        QCOMPARE(lines[4],
                 metrics.elidedText(note, Qt::ElideRight, form1->loaded_samples->width()));
        QVERIFY2(metrics.horizontalAdvance(lines[4]) <= form1->loaded_samples->width(),
                 qPrintable(lines[4]));
        QVERIFY2(form1->loaded_samples->toolTip().endsWith('\n' + note),
                 qPrintable(form1->loaded_samples->toolTip()));
        form1->Button6->click();
        QVERIFY2(form2->Image1->accessibleDescription().endsWith("; " + note + "."),
                 qPrintable(form2->Image1->accessibleDescription()));

        form1->set_own_spread(0.05);
        QCOMPARE(form1->loaded_samples->text().count('\n'), 3);
        QVERIFY(!form1->loaded_samples->toolTip().contains("rounded"));
        form1->Button6->click();
        QVERIFY(!form2->Image1->accessibleDescription().contains("rounded"));

        SamplesOptions log;
        log.logarithmic = true;
        QCOMPARE(form1->load_file(path, log), std::nullopt);
        form1->set_own_spread(1e-9);
        QVERIFY(!form1->loaded_samples->toolTip().contains("rounded"));
        form1->Button6->click();
        QVERIFY(!form2->Image1->accessibleDescription().contains("rounded"));

        SamplesOptions narrow;
        narrow.spread_value = 0.01;
        const QString said = standard_error_of([&] {
            form1->open_named_file(path, narrow);
            QVERIFY(settle());
        });
        QVERIFY2(said.contains("kernova: " + note + "\n"), qPrintable(said));
        QCOMPARE(windows->errors, QStringList());
    }

    void refusals_data() {
        QTest::addColumn<bool>("after_a_file");  // else after a run
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("from");  // NaN: not given
        QTest::addColumn<QString>("error");
        QTest::addColumn<quint64>("budget");  // bytes of memory for the load; 0: as given
        const double none = std::nan("");
        // Five thousand values are binned once loaded; their finest bins
        // alone take some 40 kB.
        QByteArray many;
        for (int i = 0; i < 5000; ++i)
            many += QByteArray::number(i) + '\n';
        for (const bool after_a_file : {false, true}) {
            const auto row = [after_a_file](const char* name) -> QTestData& {
                const QString tag =
                    QString("%1, after a %2").arg(name, after_a_file ? "file" : "run");
                return QTest::newRow(qPrintable(tag)) << after_a_file;
            };
            row("not a number") << QByteArray("x\n1\n2\nabc\n") << "" << none
                                << "data.csv, line 4: \"abc\" is not a number" << quint64{0};
            row("no numbers") << QByteArray("# nothing\n") << "" << none << "data.csv: no numbers"
                              << quint64{0};
            row("one value") << QByteArray("3\n3\n") << "" << none
                             << "data.csv: fewer than two different values" << quint64{0};
            row("no such column") << QByteArray("a,b\n1,2\n3,4\n") << "c" << none
                                  << "data.csv: no column \"c\"; its columns are \"a\" and \"b\""
                                  << quint64{0};
            row("a support too narrow")
                << QByteArray("1\n5\n") << "" << 2.0
                << "data.csv: the support [2, inf) does not hold 1" << quint64{0};
            row("a file that is not there") << QByteArray() << "" << none
                                            << "gone.csv: No such file or directory" << quint64{0};
            row("no memory for the bins") << many << "" << none << "Out of memory" << quint64{8000};
            row("values too close together")
                << QByteArray("v\n5e-324\n1e-323\n2.5e-323\n1.5e-323\n") << "" << none
                << "values within 2e-323 of each other are too close together to estimate: 10 "
                   "times their range is narrower than 2.2250738585072014e-308, the smallest "
                   "normal double, which the sums need"
                << quint64{0};
        }
    }

    // After a refusal the samples with their spread, boundary and range, the
    // picture, the controls and all that is said of them are as they were,
    // and the window is ready: after a run, and after a file was loaded and
    // displayed in its units.
    void refusals() {
        QFETCH(bool, after_a_file);
        QFETCH(QByteArray, text);
        QFETCH(QString, column);
        QFETCH(double, from);
        QFETCH(QString, error);
        QFETCH(quint64, budget);
        form1->show();
        if (after_a_file) {
            SamplesOptions kept{"", {}, 0.0, 10.0};
            kept.boundary = estimate::BoundaryMethod::renormalize;
            kept.range = std::pair{-1.0, 12.0};
            QCOMPARE(form1->load_file(file("kept.csv", "4\n1\n2.5\n7\n"), kept), std::nullopt);
            form1->own_spread_slider->setValue(600);
            form1->Button6->click();
        } else {
            form1->Button5->click();
        }
        form1->TrackBar2->setValue(37);
        const State before = state();
        const std::vector<double> run_before = [] {
            std::vector<double> x;
            for (const montecarlo::TSample& s : montecarlo::sample_store())
                x.push_back(s.x);
            return x;
        }();
        const QString path = text.isEmpty() ? folder.filePath("gone.csv") : file("data.csv", text);
        SamplesOptions options{column.toStdString(), {}, {}, {}};
        if (!std::isnan(from)) options.from = from;
        numerics::set_memory_budget(budget);
        const std::optional<QString> refused = form1->load_file(path, options);
        numerics::set_memory_budget(0);
        QCOMPARE(refused, std::optional<QString>(error));
        QCOMPARE(windows->errors, QStringList({error}));
        const State after = state();
        QCOMPARE(after.said, before.said);
        QVERIFY2(after.pixels == before.pixels, "the picture changed");
        std::vector<double> run_after;
        for (const montecarlo::TSample& s : montecarlo::sample_store())
            run_after.push_back(s.x);
        QVERIFY2(run_after == run_before, "the run's samples changed");
    }

    // Values of 1e-200 at a spread of 2e-201: the density draws as its
    // definition gives it; the first derivative, past the largest double
    // there, is refused with a message that names it and the spread, pressed
    // or live, and the picture, all that is said of it and the window's
    // readiness stay as they were. Without it the display draws again.
    void aCurvePastTheDoublesIsRefusedAndTheWindowStaysReady() {
        form1->show();
        std::vector<double> values;
        for (int i = 0; i < 200; ++i)
            values.push_back(1e-200 * std::sin(0.7 * i));
        std::ranges::sort(values);
        SamplesOptions options;
        options.spread_value = 2e-201;
        QCOMPARE(form1->load_file(values_file("small.csv", values), options), std::nullopt);
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());
        const Recorded density = recorded("density");
        const std::string off = test_support::departure(
            density.values, oracle_curves(values, 2e-201, {}, {}, {}, density.x), 0, 2e-201);
        QVERIFY2(off.empty(), off.c_str());
        const State before = state();
        QString refusal =
            "First Derivative D'(x) passes the largest double at spread 2e-201: its values grow "
            "as 1/s²";
        form1->derived_boxes()[estimate::first_derivative]->setChecked(true);
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList({refusal}));
        QVERIFY(before == state());
        QVERIFY(form1->Button6->isEnabled());
        form1->live_action->setChecked(true);
        form1->own_spread_slider->setValue(form1->own_spread_slider->value() + 1);
        form1->live->flush();
        QVERIFY(form2->message->isVisibleTo(form2));
        QCOMPARE(
            form2->message->text(),
            refusal.replace("2e-201", QString::fromStdString(number_text::shortest(own().spread))));
        QVERIFY(test_support::pixels_of(picture()) == before.pixels);
        form1->derived_boxes()[estimate::first_derivative]->setChecked(false);
        form1->Button6->click();
        QCOMPARE(windows->errors.size(), 1);
        QVERIFY(test_support::pixels_of(picture()) != before.pixels);
        QVERIFY(!form2->message->isVisibleTo(form2));
    }

    // Two values 1e-98 apart at a spread of 8e-104: the second derivative,
    // 1/s^3 at each value, passes the largest double there, and within 3
    // spreads of the values it does not. The picture's columns lie farther
    // from them and show it; the figure, which takes the values as points
    // too, cannot: it is shown without its curves and says why, the window
    // ready. Its data at the picture's columns are written as they are.
    void aFigureWhosePointsPassTheDoublesSaysWhy() {
        form1->show();
        SamplesOptions options;
        options.spread_value = 8e-104;
        QCOMPARE(form1->load_file(values_file("two.csv", {0, 9.87654321e-99}), options),
                 std::nullopt);
        for (int type = 0; type < estimate::curve_types; ++type)
            form1->derived_boxes()[static_cast<std::size_t>(type)]->setChecked(
                type == estimate::second_derivative);
        form2->figure_action->setChecked(true);
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());
        QVERIFY(form2->figure_view->shown().panels.empty());
        QVERIFY(form2->message->isVisibleTo(form2));
        QCOMPARE(form2->message->text(),
                 QString("Second Derivative D''(x) passes the largest double at spread 8e-104: "
                         "its values grow as 1/s³"));
        QVERIFY(form1->Button6->isEnabled());
        const Recorded d2 = recorded("second_derivative");
        QCOMPARE(d2.values.size(), std::size_t(532));
        QVERIFY(std::ranges::all_of(d2.values, [](double v) { return std::isfinite(v); }));
        QCOMPARE(form2->write_data(folder.filePath("two_data.csv")), std::nullopt);
    }

    // A lognormal sample on a log scale: the samples are the logarithms,
    // with no bound unless one is declared; the data give each point's value
    // in the file's units beside its logarithm, and the density per file
    // unit, g(ln v) / v, with g the estimate of the logarithms.
    void aLogScaleGivesTheDensityPerFileUnit() {
        std::mt19937_64 random(20261216);
        const auto uniform = [&] { return static_cast<double>((random() >> 11) + 1) * 0x1p-53; };
        QByteArray text = "size (bytes)\n";
        std::vector<double> logs;
        for (int i = 0; i < 100; ++i) {
            const double r = std::sqrt(-2 * std::log(uniform())), t = 2 * M_PI * uniform();
            for (const double z : {r * std::cos(t), r * std::sin(t)}) {
                const double v = std::exp(3 + 1.5 * z);
                text += QByteArray::number(v, 'g', 17) + '\n';
                logs.push_back(std::log(v));
            }
        }
        SamplesOptions options;
        options.logarithmic = true;
        QCOMPARE(form1->load_file(file("sizes.txt", text), options), std::nullopt);
        const estimate::OwnSamples& loaded = own();
        QVERIFY(loaded.origin.logarithmic);
        QVERIFY(!loaded.boundary().declared());
        QVERIFY(!form1->boundary_menu->menuAction()->isVisible());
        std::vector<double> sorted = logs;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(std::vector<double>(loaded.set->values().begin(), loaded.set->values().end()),
                 sorted);
        const double h = loaded.spread;  // in ln units
        QVERIFY2(std::fabs(h / silverman(logs) - 1) <= 1e-14, qPrintable(QString::number(h)));
        QCOMPARE(form1->loaded_samples->text().section('\n', 0, 2),
                 QString("sizes.txt\ncolumn 1, size (bytes) (log)\n200 samples, 0 missing"));
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());

        const double lo = static_cast<double>(sorted.front() - 3.0L * h),
                     hi = static_cast<double>(sorted.back() + 3.0L * h);
        const Csv data = csv_of(form2->data_table(table_writer::csv));
        QCOMPARE(data.heading, std::string("x,ln_x,density per byte (1/bytes)"));
        QCOMPARE(data.rows.size(), std::size_t{W});
        const std::vector<double> ln_x = column(data, 1);
        QCOMPARE(ln_x.front(), lo);
        QCOMPARE(ln_x.back(), hi);
        const auto want = oracle_curves(logs, h, {}, {}, {}, ln_x);
        long double largest = 0;
        for (const auto& p : want)
            largest = std::max(largest, p.density);
        for (int g = 0; g < W; ++g) {
            const double value = data.rows[g][0], density = data.rows[g][2];
            QVERIFY2(std::fabs(value - std::exp(ln_x[g])) <= 1e-15 * value,
                     qPrintable(QString::number(g)));
            const long double expected = want[g].density / value;
            QVERIFY2(std::fabs(density - expected) <= 1e-10L * largest / value,
                     qPrintable(QString("point %1: %2, expected %3")
                                    .arg(g)
                                    .arg(density, 0, 'g', 17)
                                    .arg(static_cast<double>(expected), 0, 'g', 17)));
        }
        // The readout at a column gives the value and the density per byte there.
        const Recorded record = recorded("density");
        QCOMPARE(record.x, ln_x);
        const double v266 = std::exp(ln_x[266]);
        const QString readout = form2->readout(266);
        QVERIFY2(readout.contains(QString("value = %1 bytes").arg(QString::number(v266, 'g', 6))),
                 qPrintable(readout));
        const QRegularExpressionMatch said =
            QRegularExpression("density per byte = ([^ ]+) 1/bytes</p>").match(readout);
        QVERIFY2(said.hasMatch(), qPrintable(readout));
        QVERIFY(
            std::fabs(said.captured(1).toDouble() / static_cast<double>(want[266].density / v266) -
                      1) <= 5e-6);
        QCOMPARE(
            form2->Image1->accessibleDescription(),
            QString("Monte Carlo: derived functions of 200 samples from sizes.txt, drawn "
                    "from %1 to %2 bytes on a log scale, no boundary, at σ = %3 ln bytes "
                    "(Silverman); curves density per byte (1/bytes).")
                .arg(shortest(std::exp(lo)), shortest(std::exp(hi)), QString::number(h, 'g', 4)));
    }

    void logScaleRefusals_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("from");  // NaN: not given
        QTest::addColumn<QString>("error");
        const double none = std::nan("");
        QTest::newRow("a zero") << QByteArray("size\n12\n# none\n0\n5\n") << none
                                << "data.csv, line 4: 0 is not positive, so it has no logarithm";
        QTest::newRow("a negative value")
            << QByteArray("3\n\n-2.5\n7\n") << none
            << "data.csv, line 3: -2.5 is not positive, so it has no logarithm";
        QTest::newRow("a support from 0")
            << QByteArray("3\n7\n") << 0.0
            << "data.csv: on a log scale the support must begin above 0, not 0";
    }

    // A log scale refused leaves the loaded samples, their picture and all
    // that is said of them as they were.
    void logScaleRefusals() {
        QFETCH(QByteArray, text);
        QFETCH(double, from);
        QFETCH(QString, error);
        form1->show();
        QCOMPARE(form1->load_file(file("kept.csv", "4\n1\n2.5\n7\n"), {"", {}, 0.0, 10.0}),
                 std::nullopt);
        form1->Button6->click();
        const State before = state();
        SamplesOptions options;
        options.logarithmic = true;
        if (!std::isnan(from)) options.from = from;
        QCOMPARE(form1->load_file(file("data.csv", text), options), std::optional<QString>(error));
        QCOMPARE(windows->errors, QStringList({error}));
        const State after = state();
        QCOMPARE(after.said, before.said);
        QVERIFY2(after.pixels == before.pixels, "the picture changed");
    }

    // Own samples come from no test function: a new test function or count
    // applies to the next run, and the samples stay displayable, live too.
    void aNewTestFunctionOrCountLeavesOwnSamplesDisplayable() {
        form1->show();
        QCOMPARE(form1->load_file(file("waits.csv", "3.5\n0.25\n1\n1\n7\n2.75\n"), {}),
                 std::nullopt);
        form1->live_action->setChecked(true);
        form1->Button6->click();
        form1->RadioGroup1->item(1)->click();
        QVERIFY2(form1->Button6->isEnabled(), "after a new test function");
        form1->SpinEdit2->setValue(2000);
        QVERIFY2(form1->Button6->isEnabled(), "after a new count");
        QVERIFY(form1->loaded_samples->isVisible());

        const std::vector<canvas::Colour> before = test_support::pixels_of(picture());
        form1->own_spread_slider->setValue(form1->own_spread_slider->value() + 20);
        form1->live->flush();
        const std::vector<canvas::Colour> live = test_support::pixels_of(picture());
        QVERIFY2(live != before, "live redraw followed the spread");
        form1->Button6->click();
        QVERIFY2(test_support::pixels_of(picture()) == live, "a press draws what live drew");
        QCOMPARE(windows->errors, QStringList());

        form1->Button5->click();
        QCOMPARE(montecarlo::sample_store().size(), std::size_t{2001});
        QCOMPARE(form1->own_samples(), nullptr);
        QVERIFY(!form1->loaded_samples->isVisible());
        form1->RadioGroup1->item(0)->click();
        QVERIFY2(!form1->Button6->isEnabled(), "a run's samples are stale after a new function");
    }

    // The dialog offers the columns of numbers only, with their figures, and
    // declares no bound until one is typed: its ends are empty ("no bound")
    // and "Boundary" waits for one. A bound inside the values is refused, one
    // end alone is taken, and the load takes what the dialog says.
    void theDialogDeclaresNoBoundUntilOneIsTyped() {
        const QString path = file("two.csv", "name,a,b\nx,1,10\ny,2,30\nz,NA,20\n");
        std::optional<SamplesOptions> chosen;
        form1->set_samples_asker([&](const samples_reader::Table& table, const SamplesOptions&) {
            SamplesDialog dialog(table, nullptr);
            auto* column = dialog.findChild<QComboBox*>();
            auto* open = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            const auto edits = dialog.findChildren<QLineEdit*>();
            QComboBox* boundary = nullptr;
            for (auto* box : dialog.findChildren<QComboBox*>())
                if (box->accessibleName() == "Boundary") boundary = box;
            if (!column || edits.size() != 2 || !boundary) qFatal("the dialog lacks its fields");
            QStringList offered;
            for (int i = 0; i < column->count(); ++i)
                offered << column->itemText(i);
            if (offered != QStringList({"a", "b"}))
                qFatal("offered %s", qPrintable(offered.join(',')));
            column->setCurrentIndex(1);
            for (QLineEdit* edit : edits)
                if (!edit->text().isEmpty() || edit->placeholderText() != "no bound")
                    qFatal("an end is declared at first: \"%s\"", qPrintable(edit->text()));
            if (!open->isEnabled()) qFatal("no bound was refused");
            if (boundary->isEnabled()) qFatal("a boundary is offered without a bound");
            QStringList methods;
            for (int i = 0; i < boundary->count(); ++i)
                methods << boundary->itemText(i);
            if (methods != QStringList({"Reflect at the bounds", "Renormalize to the support",
                                        "Linear boundary kernel"}))
                qFatal("the methods are %s", qPrintable(methods.join(',')));
            edits[0]->setText("11");
            if (open->isEnabled()) qFatal("a support that leaves out 10 was accepted");
            edits[0]->setText("");
            edits[1]->setText("29");
            if (open->isEnabled()) qFatal("a support that leaves out 30 was accepted");
            edits[1]->setText("x");
            if (open->isEnabled()) qFatal("an end that is no number was accepted");
            edits[1]->setText("");
            edits[0]->setText("0");
            if (!open->isEnabled() || !boundary->isEnabled())
                qFatal("a bound below the values was refused");
            boundary->setCurrentIndex(1);
            chosen = dialog.options();
            return chosen;
        });
        open(path);
        QCOMPARE(windows->errors, QStringList());
        QVERIFY(chosen && chosen->index == std::size_t{2});
        QCOMPARE(form1->loaded_samples->text().section('\n', 0, 2),
                 QString("two.csv\ncolumn 3, b\n3 samples, 0 missing"));
        const estimate::OwnSamples& loaded = own();
        QCOMPARE(std::vector<double>(loaded.set->values().begin(), loaded.set->values().end()),
                 (std::vector<double>{10, 20, 30}));
        QCOMPARE(loaded.origin.support_from, std::optional<double>(0.0));
        QCOMPARE(loaded.origin.support_to, std::optional<double>());
        QCOMPARE(loaded.method, estimate::BoundaryMethod::renormalize);
        QCOMPARE(loaded.boundary_words(), std::string("renormalized to [0, ∞)"));
        QCOMPARE(loaded.shown_range(),
                 std::pair(0.0, static_cast<double>(30 + 3.0L * loaded.spread)));
        QVERIFY(form1->boundary_menu->menuAction()->isVisible());
    }

    // "Spread" in the dialog lists the rules, each given its bandwidth for
    // the chosen column once worked out; the one chosen starts the spread
    // at its value exactly.
    void theDialogsSpreadChoiceStartsTheSpread() {
        const QString path = file("two.csv", "name,a,b\nx,1,10\ny,2,30\nz,NA,20\nw,4,25\n");
        QStringList listed;
        form1->set_samples_asker([&](const samples_reader::Table& table, const SamplesOptions&) {
            SamplesDialog dialog(table, nullptr);
            QComboBox* spread = nullptr;
            for (auto* box : dialog.findChildren<QComboBox*>())
                if (box->accessibleName() == "Spread") spread = box;
            if (!spread) qFatal("the dialog lacks its Spread");
            dialog.findChildren<QComboBox*>()[0]->setCurrentIndex(1);  // column b
            if (!QTest::qWaitFor([&] { return spread->itemText(4).endsWith(" b units"); }))
                qFatal("no bandwidths: %s", qPrintable(spread->itemText(4)));
            for (int i = 0; i < spread->count(); ++i)
                listed << spread->itemText(i).section("  ", 0, 0).section(": ", 0, 0);
            spread->setCurrentIndex(2);
            return std::optional(dialog.options());
        });
        open(path);
        QCOMPARE(windows->errors, QStringList());
        QCOMPARE(listed, QStringList({"Scott", "Silverman", "Sheather–Jones",
                                      "improved Sheather–Jones", "cross-validation"}));
        const estimate::SamplesOrigin& origin = own().origin;
        QVERIFY(origin.spread_rule);
        QCOMPARE(origin.spread_rule->rule, bandwidth::Rule::sheather_jones);
        const std::vector<double> b = {10, 20, 25, 30};
        const double h = bandwidth::estimate(bandwidth::Rule::sheather_jones, b, 20).value;
        QCOMPARE(origin.spread_rule->estimate.value, h);
        QCOMPARE(own().spread, h);
        QCOMPARE(form1->own_spread_slider->value(), step_of(h, 20));
    }

    // "Logarithmic" refuses a column with a value of 0 or below, naming its
    // line, and a support from 0; the support stays in the file's units and
    // the samples are the logarithms, bounded below at ln 1 and not above.
    void theDialogTakesTheLogarithms() {
        const QString path = file("sizes.csv", "a,b\n0,1\n3,10\n5,100\n");
        std::optional<SamplesOptions> chosen;
        form1->set_samples_asker([&](const samples_reader::Table& table, const SamplesOptions&) {
            SamplesDialog dialog(table, nullptr);
            auto* column = dialog.findChild<QComboBox*>();
            auto* open = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            const auto edits = dialog.findChildren<QLineEdit*>();
            QCheckBox* logarithmic = nullptr;
            for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                if (box->text() == "Logarithmic") logarithmic = box;
            if (!column || edits.size() != 2 || !logarithmic) qFatal("the dialog lacks its fields");
            logarithmic->setChecked(true);
            const auto* problem = [&]() -> QLabel* {
                for (QLabel* label : dialog.findChildren<QLabel*>())
                    if (label->text().contains("not positive")) return label;
                return nullptr;
            }();
            if (open->isEnabled() || !problem ||
                problem->text() != "sizes.csv, line 2: 0 is not positive, so it has no logarithm")
                qFatal("column a with its 0 was accepted on a log scale");
            column->setCurrentIndex(1);
            if (!open->isEnabled()) qFatal("column b was refused");
            edits[0]->setText("0");
            if (open->isEnabled()) qFatal("a support from 0 was accepted on a log scale");
            edits[0]->setText("1");
            chosen = dialog.options();
            return chosen;
        });
        open(path);
        QCOMPARE(windows->errors, QStringList());
        QVERIFY(chosen && chosen->logarithmic && chosen->from == 1.0 && !chosen->to);
        QCOMPARE(form1->loaded_samples->text().section('\n', 0, 2),
                 QString("sizes.csv\ncolumn 2, b (log)\n3 samples, 0 missing"));
        const estimate::OwnSamples& loaded = own();
        QCOMPARE(std::vector<double>(loaded.set->values().begin(), loaded.set->values().end()),
                 (std::vector<double>{0, std::log(10.0), std::log(100.0)}));
        QCOMPARE(loaded.origin.support_from, std::optional<double>(1.0));
        QCOMPARE(loaded.boundary().lower, std::optional<double>(0.0));
        QCOMPARE(loaded.boundary().upper, std::optional<double>());
        QCOMPARE(loaded.boundary_words(), std::string("reflected at 1"));
    }

    // Decimal commas: two columns of whole numbers are read as such but
    // noted, and "Decimal comma" reads the file again; a file that fails with
    // points but reads with commas comes with the box ticked. Counts are
    // grouped by thousands.
    void theDialogReadsDecimalCommasWhenTold() {
        QString digits = "1,5\n2,25\n";
        for (int i = 0; i < 1000; ++i)
            digits += "3,75\n";
        const struct {
            QString name, text;
            QStringList seen;          // box, note, summary: at each showing of the dialog
            double smallest, largest;  // the samples loaded
            std::int64_t count;
        } cases[] = {
            {"two.csv",
             digits,
             {"box off, note shown, 1 002 values, 0 missing; smallest 1, largest 3",
              "box on, note hidden, 1 002 values, 0 missing; smallest 1.5, largest 3.75"},
             1.5,
             3.75,
             1002},
            {"one.csv",
             "x\n1,5\n-2\n",
             {"box on, note hidden, 2 values, 0 missing; smallest -2, largest 1.5"},
             -2,
             1.5,
             2},
        };
        for (const auto& c : cases) {
            const QString path = file(c.name, c.text.toUtf8());
            QStringList seen;
            form1->set_samples_asker(
                [&](const samples_reader::Table& table, const SamplesOptions&) {
                    SamplesDialog dialog(table, nullptr);
                    auto* box = dialog.findChild<QCheckBox*>();
                    auto* note = dialog.findChild<QLabel*>("DecimalCommaNote");
                    if (!box || !note) qFatal("the dialog lacks its decimal comma");
                    QString summary;
                    for (const QLabel* label : dialog.findChildren<QLabel*>())
                        if (label->text().contains("values")) summary = label->text();
                    seen << QString("box %1, note %2, %3")
                                .arg(box->isChecked() ? "on" : "off",
                                     note->isHidden() ? "hidden" : "shown", summary);
                    if (!box->isChecked()) box->setChecked(true);  // ends the dialog
                    return std::optional<SamplesOptions>(dialog.options());
                });
            open(path);
            QCOMPARE(windows->errors, QStringList());
            QCOMPARE(seen, c.seen);
            const estimate::OwnSamples& loaded = own();
            QCOMPARE(loaded.set->smallest(), c.smallest);
            QCOMPARE(loaded.set->largest(), c.largest);
            QCOMPARE(loaded.set->size(), c.count);
            QVERIFY(!loaded.boundary().declared());
        }
    }

    // A file whose bytes are not UTF-8 is read as Windows-1252: the dialog
    // says so, and offers the column under the name the file means.
    void theDialogSaysAFileWasReadAsWindows1252() {
        const struct {
            QString name;
            QByteArray text;
            QString seen;
        } cases[] = {
            {"cp1252.csv",
             "temperature \xB0"
             "F\n61.5\n74\n",
             "temperature °F, note shown"},
            {"utf8.csv",
             "temperature \xC2\xB0"
             "F\n61.5\n74\n",
             "temperature °F, note hidden"},
        };
        for (const auto& c : cases) {
            QStringList seen;
            form1->set_samples_asker(
                [&](const samples_reader::Table& table, const SamplesOptions&) {
                    SamplesDialog dialog(table, nullptr);
                    auto* note = dialog.findChild<QLabel*>("EncodingNote");
                    auto* column = dialog.findChild<QComboBox*>();
                    if (!note || !column) qFatal("the dialog lacks its column or its note");
                    seen << QString("%1, note %2")
                                .arg(column->currentText(), note->isHidden() ? "hidden" : "shown");
                    return std::optional<SamplesOptions>(dialog.options());
                });
            open(file(c.name, c.text));
            QCOMPARE(windows->errors, QStringList());
            QCOMPARE(seen, QStringList{c.seen});
        }
    }

    // Ticking "Decimal comma" reads the file again; the dialog then shows the
    // column, the scale, the bounds, the boundary and the rule chosen before it.
    void readingAgainKeepsTheDialogsChoices() {
        const QString path = file("kept.txt", "a;b\n1;2,5\n3;40\n5;600,25\n");
        QStringList seen;
        form1->set_samples_asker(
            [&](const samples_reader::Table& table, const SamplesOptions& last) {
                SamplesDialog dialog(table, nullptr, last);
                auto* column = dialog.findChild<QComboBox*>();
                QCheckBox *comma = nullptr, *logarithmic = nullptr;
                for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                    (box->text() == "Logarithmic" ? logarithmic : comma) = box;
                QComboBox *spread = nullptr, *boundary = nullptr;
                for (auto* box : dialog.findChildren<QComboBox*>()) {
                    if (box->accessibleName() == "Spread") spread = box;
                    if (box->accessibleName() == "Boundary") boundary = box;
                }
                const auto edits = dialog.findChildren<QLineEdit*>();
                if (!column || !comma || !logarithmic || !spread || !boundary || edits.size() != 2)
                    qFatal("the dialog lacks a field");
                seen << QString("column %1, log %2, %3, from '%4' to '%5', %6")
                            .arg(column->currentIndex())
                            .arg(logarithmic->isChecked())
                            .arg(spread->currentText().section("  ", 0, 0), edits[0]->text(),
                                 edits[1]->text(), boundary->currentText());
                if (seen.size() == 1) {
                    column->setCurrentIndex(1);
                    logarithmic->setChecked(true);
                    spread->setCurrentIndex(static_cast<int>(bandwidth::Rule::scott));
                    edits[1]->setText("1000");
                    boundary->setCurrentIndex(2);
                    comma->setChecked(!comma->isChecked());  // ends the dialog
                }
                return std::optional<SamplesOptions>(dialog.options());
            });
        open(path);
        QCOMPARE(windows->errors, QStringList());
        QCOMPARE(seen, QStringList({"column 0, log 0, Silverman, from '' to '', Reflect at the "
                                    "bounds",
                                    "column 1, log 1, Scott, from '' to '1000', Linear boundary "
                                    "kernel"}));
        const estimate::OwnSamples& loaded = own();
        QVERIFY(loaded.origin.logarithmic && loaded.origin.spread_rule);
        QCOMPARE(loaded.origin.spread_rule->rule, bandwidth::Rule::scott);
        QCOMPARE(loaded.origin.column_number, std::size_t{2});
        QCOMPARE(loaded.origin.support_to, std::optional<double>(1000.0));
        QCOMPARE(loaded.method, estimate::BoundaryMethod::linear);
    }

    // Ctrl+O on either window and the picture's menu ask for a file; a file
    // dropped on either window is opened; a cancelled choice changes nothing.
    void openedFromBothWindowsByKeyMenuOrDrop() {
        int asked = 0;
        QStringList opened;
        form1->set_samples_file_chooser([&] {
            ++asked;
            return QString();
        });
        form1->set_samples_asker([&](const samples_reader::Table& table, const SamplesOptions&) {
            opened << QString::fromStdString(table.file);
            return std::optional<SamplesOptions>();
        });
        QCOMPARE(form2->actions().value(0), form1->open_samples_action);
        QCOMPARE(form1->open_samples_action->text(), QString("Open Samples…"));
        for (QWidget* window : {static_cast<QWidget*>(form1), static_cast<QWidget*>(form2)}) {
            window->show();
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        }
        QCOMPARE(asked, 2);
        const State before = state();

        const QString path = file("drop.csv", "1\n2\n");
        for (QWidget* window : {static_cast<QWidget*>(form1), static_cast<QWidget*>(form2)}) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(window, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &drop);
            QVERIFY(settle());
        }
        QCOMPARE(opened, QStringList({"drop.csv", "drop.csv"}));
        QCOMPARE(windows->errors, QStringList());
        QVERIFY(state() == before);
    }

    // A load runs beside the window: it says which file it reads, the run
    // and the display wait for it, and Escape on any window (the progress
    // window takes the main window's keys) or its Cancel stops it, leaving
    // the samples, the page, the slider, the label and the picture as they
    // were, also once the read has ended.
    void aCancelledLoadLeavesEverythingAsItWas_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape on the main window") << "main";
        QTest::newRow("Escape on the graphics window") << "graphics";
        QTest::newRow("Escape on the progress window") << "progress";
        QTest::newRow("Cancel") << "button";
    }
    void aCancelledLoadLeavesEverythingAsItWas() {
        QFETCH(QString, how);
        form1->show();
        form2->show();
        form1->load_file(file("kept.csv", "1\n2\n3\n5\n"), {});
        form1->own_spread_slider->setValue(300);
        form1->Button6->click();
        int asked = 0;
        form1->set_samples_asker([&](const samples_reader::Table&, const SamplesOptions&) {
            ++asked;
            return std::optional<SamplesOptions>(SamplesOptions{});
        });
        const State before = state();

        const QString path = fifo("slow.csv");
        form1->open_file(path);
        Writer writer(path);
        writer.put("10\n20\n");
        QVERIFY(form1->loading());
        QCOMPARE(windows->governed_state(), QString("buttons 1100 sliders 111 cursor default"));
        QVERIFY(!form1->spread_menu->menuAction()->isEnabled());
        QTRY_VERIFY(form1->load_progress->isVisible());
        const QString said = form1->load_progress->findChild<QLabel*>()->text();
        QVERIFY2(said.startsWith("slow.csv: reading"), qPrintable(said));
        if (how == "button") {
            form1->load_progress->cancel_button()->click();
        } else {
            // The offscreen platform activates every window it shows, the
            // progress too, which a window manager would not.
            QWidget* window = how == "graphics"   ? static_cast<QWidget*>(form2)
                              : how == "progress" ? static_cast<QWidget*>(form1->load_progress)
                                                  : form1;
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_Escape);
        }
        QVERIFY(!form1->loading());
        QVERIFY(!form1->load_progress->isVisible());
        writer.put("30\n");
        writer.close();
        QVERIFY(settle());
        QCOMPARE(asked, 0);
        QCOMPARE(windows->errors, QStringList());
        QVERIFY(state() == before);
    }

    // A second open while a load runs replaces it: the first's samples never
    // reach the dialog or the window, also where its read ends while the
    // second still runs.
    void aSecondOpenReplacesTheLoadUnderWay() {
        QStringList asked;
        form1->set_samples_asker([&](const samples_reader::Table& table, const SamplesOptions&) {
            asked << QString::fromStdString(table.file);
            return std::optional<SamplesOptions>(SamplesOptions{});
        });
        const QString first = fifo("first.csv"), second = fifo("second.csv");
        form1->open_file(first);
        Writer to_first(first);
        to_first.put("100\n200\n");
        form1->open_file(second);
        Writer to_second(second);
        to_second.put("1\n2\n");
        to_first.put("300\n");
        to_first.close();
        QVERIFY(QTest::qWaitFor([&] { return form1->load->under_way() == 1; }, 60000));
        QVERIFY(form1->loading());
        to_second.put("4\n");
        to_second.close();
        QVERIFY(settle());
        QCOMPARE(asked, QStringList{"second.csv"});
        QCOMPARE(windows->errors, QStringList());
        QCOMPARE(own().origin.file, std::string("second.csv"));
        QCOMPARE(std::vector<double>(own().set->values().begin(), own().set->values().end()),
                 (std::vector<double>{1, 2, 4}));
    }

    // What refuses a file beside the window, in the read or in the sort,
    // says what it says when the file is loaded at once, and changes nothing.
    void refusalsBesideTheWindowSayWhatTheyAlwaysSaid_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");  // empty: no such file
        QTest::newRow("no such file") << "absent.csv" << QByteArray();
        QTest::newRow("a row too short") << "short.tsv" << QByteArray("x\ty\n1\t2\n3\n");
        QTest::newRow("a single value") << "one.csv" << QByteArray("7\n7\n7\n");
    }
    void refusalsBesideTheWindowSayWhatTheyAlwaysSaid() {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        const QString path = text.isEmpty() ? folder.filePath(name) : file(name, text);
        form1->set_samples_asker([](const samples_reader::Table&, const SamplesOptions&) {
            return std::optional<SamplesOptions>(SamplesOptions{});
        });
        const State before = state();
        const std::optional<QString> at_once = form1->load_file(path, {});
        QVERIFY(at_once);
        windows->errors.clear();
        open(path);
        QCOMPARE(windows->errors, QStringList{*at_once});
        QVERIFY(state() == before);
    }

    // The file the command line names when the windows open loads beside the
    // window, with the command line's choices and no dialog, and ends as
    // load_file ends on the same file: the same samples, picture and words,
    // or the same refusal; a spread value beyond 1e-6 to 10 times the values'
    // range (4) as a misuse of --bandwidth.
    void aNamedFileLoadsBesideTheWindowAsLoadFileLoadsIt_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("spread");  // NaN: not given
        QTest::addColumn<QString>("error");  // empty: taken
        const double none = std::numeric_limits<double>::quiet_NaN();
        const QByteArray table("a;b\n1;2,5\n3;4\n5;0,5\n");
        QTest::newRow("a column by name, decimal commas found") << table << "b" << none << "";
        QTest::newRow("a spread value") << table << "a" << 0.5 << "";
        QTest::newRow("no such column")
            << table << "c" << none
            << "named.csv: no column \"c\"; its columns are \"a\" and \"b\"";
        QTest::newRow("a spread above the range")
            << table << "a" << 40.001
            << "--bandwidth 40.001 lies outside the spread's range 4e-06 to 40 a units for this "
               "file";
        QTest::newRow("a spread below the range")
            << table << "a" << 3.9e-6
            << "--bandwidth 3.9e-06 lies outside the spread's range 4e-06 to 40 a units for this "
               "file";
        QTest::newRow("a spread at the top of the range") << table << "a" << 40.0 << "";
    }
    void aNamedFileLoadsBesideTheWindowAsLoadFileLoadsIt() {
        QFETCH(QByteArray, text);
        QFETCH(QString, column);
        QFETCH(double, spread);
        QFETCH(QString, error);
        form1->set_samples_asker([](const samples_reader::Table&, const SamplesOptions&) {
            return std::optional<SamplesOptions>();  // the dialog must not be asked
        });
        SamplesOptions options;
        options.named_column = column.toStdString();
        if (!std::isnan(spread)) options.spread_value = spread;
        const State before = state();

        const QString path = fifo("named.csv");
        form1->open_named_file(path, options);
        Writer writer(path);
        writer.put(text.left(4).constData());
        QVERIFY(form1->loading());
        writer.put(text.mid(4).constData());
        writer.close();
        QVERIFY(settle());
        const State named = state();
        const QStringList named_errors = windows->errors;

        windows->errors.clear();
        QFile::remove(path);
        file("named.csv", text);
        try {
            form1->load_file(path, options);  // its failure is reported, as the window shows it
        } catch (const SpreadOutsideRange& outside) {
            windows->errors << "--bandwidth " + outside.message;
        }
        QCOMPARE(named_errors, windows->errors);
        QCOMPARE(named_errors, error.isEmpty() ? QStringList() : QStringList{error});
        QVERIFY(named == state());
        QCOMPARE(named == before, !error.isEmpty());
    }

    // A run replaces the file's samples, and loading drew no random number:
    // the run is the first one after start.
    void aRunReplacesTheLoadedSamples() {
        form1->show();
        form1->load_file(file("few.csv", "1\n2\n3\n"), {});
        QVERIFY(form1->loaded_samples->isVisible());
        form1->TrackBar2->setValue(10);
        form1->Button5->click();
        QVERIFY(!form1->loaded_samples->isVisible());
        QCOMPARE(montecarlo::sample_store().size(), std::size_t{1001});
        QCOMPARE(picture().pixel_at(0, 276), canvas::rgb(0, 128, 0));
        QCOMPARE(picture().pixel_at(44, 150), canvas::rgb(255, 0, 0));
    }
};

QTEST_MAIN(OwnSamplesTest)
#include "own_samples_test.moc"
