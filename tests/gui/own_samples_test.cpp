// Own samples through the window: opening a file, what the page and the
// picture show then, and every refusal leaving everything as it was.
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
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/background_load.h"
#include "app/controls.h"
#include "app/live_redraw.h"
#include "app/samples_dialog.h"
#include "app/spread_words.h"
#include "canvas/plot.h"
#include "data/number_text.h"
#include "numerics/bandwidth.h"
#include "numerics/montecarlo.h"
#include "numerics/testing.h"
#include "support/pictures.h"
#include "support/windows_test.h"

namespace {

const canvas::Colour kGray = canvas::rgb(128, 128, 128);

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

    canvas::Picture& picture() { return windows->picture(); }

    // Every load beside the window has ended and been swapped in or dropped.
    bool settle() {
        return QTest::qWaitFor([&] { return form1->load->settled(); }, 60000);
    }

    // Opens a file as a user does, and waits for its load.
    void open(const QString& path) {
        form1->open_file(path);
        QVERIFY(settle());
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
    // it ends the read, also where a test fails early.
    struct Writer {
        int fd = -1;
        explicit Writer(const QString& path) {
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
            if (::write(fd, text, static_cast<std::size_t>(size)) != size)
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

    // What a refused file must leave as it was: the picture and the store,
    // and everything the window says of them or of what is loaded.
    struct State {
        std::vector<canvas::Colour> pixels;
        std::vector<double> positions;
        QStringList said;

        bool operator==(const State&) const = default;
    };

    State state() {
        std::vector<double> positions;
        for (const montecarlo::TSample& s : montecarlo::sample_store())
            positions.push_back(s.x);
        QString proposed;
        form2->set_file_chooser([&](const QString& path) {
            proposed = path;
            return QString();  // cancelled: nothing is written
        });
        form2->save_picture();
        const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
        const montecarlo::SamplesOrigin loaded = origin ? *origin : montecarlo::SamplesOrigin{};
        return {test_support::pixels_of(picture()),
                positions,
                {QString("sums at spread %1").arg(montecarlo::sums_sigma(), 0, 'g', 17),
                 QString("spread position %1").arg(form1->TrackBar2->value()),
                 "page " + form1->PageControl1->currentWidget()->objectName(),
                 windows->governed_state(),
                 QString("label shown %1: %2")
                     .arg(form1->loaded_samples->isVisible())
                     .arg(form1->loaded_samples->text()),
                 QString("loaded file '%1', column '%2' (%3), %4 missing, on [%5, %6]")
                     .arg(QString::fromStdString(loaded.file))
                     .arg(QString::fromStdString(loaded.column_name))
                     .arg(loaded.column_number)
                     .arg(loaded.missing)
                     .arg(loaded.from, 0, 'g', 17)
                     .arg(loaded.to, 0, 'g', 17),
                 "proposed name " + QFileInfo(proposed).fileName(),
                 "description " + form2->Image1->accessibleDescription(),
                 "readout at 0: " + form2->readout(0), "readout at 531: " + form2->readout(531)}};
    }

  private slots:
    // The spread in the samples' units and the rule beside it: the rule's
    // value only where it reads differently, its fallback where it took one.
    void theSpreadIsSaidInTheSamplesUnitsWithItsRule() {
        using bandwidth::Rule;
        montecarlo::SamplesOrigin minutes;
        minutes.column_name = "wait (min)";
        minutes.from = 40;
        minutes.to = 50;
        const auto with = [&](std::optional<montecarlo::SpreadRule> rule, bool log = false) {
            montecarlo::SamplesOrigin origin = minutes;
            origin.spread_rule = std::move(rule);
            origin.logarithmic = log;
            return origin;
        };
        const montecarlo::SpreadRule sj{Rule::sheather_jones, {0.273, ""}};
        const montecarlo::SpreadRule same{Rule::scott, {0.27404, ""}};
        const montecarlo::SpreadRule fell{Rule::sheather_jones, {0.3351, "Silverman (no root)"}};
        const struct {
            const char* name;
            montecarlo::SamplesOrigin origin;
            double fraction;
            QString words;
        } cases[] = {
            {"a rule reading differently", with(sj), 0.0274,
             "σ = 0.274 min (Sheather–Jones 0.273)"},
            {"a rule reading the same", with(same), 0.0274, "σ = 0.274 min (Scott)"},
            {"a fallback", with(fell), 0.0335,
             "σ = 0.335 min (Sheather–Jones: Silverman (no root) "
             "0.3351)"},
            {"a value given, no rule", with(std::nullopt), 0.0274, "σ = 0.274 min"},
            {"a log scale", with(sj, true), 0.0274, "σ = 0.274 ln min (Sheather–Jones 0.273)"},
        };
        for (const auto& c : cases)
            QVERIFY2(spread_words(c.fraction, c.origin) == c.words,
                     qPrintable(QString("%1: %2").arg(c.name, spread_words(c.fraction, c.origin))));
        QCOMPARE(rule_choice(Rule::cross_validation, {0.1403, ""}, "min"),
                 QString("cross-validation  0.1403 min"));
    }

    // A rule chosen in the picture's menu is recorded with the samples and
    // moves the slider to its nearest position; the label, the slider's
    // tooltip and a live redraw follow. After a run the menu is gone.
    void theSpreadMenuMovesTheSliderAndTheWordsFollow() {
        QVERIFY(form2->actions().contains(form1->spread_menu->menuAction()));
        QVERIFY(!form1->spread_menu->menuAction()->isVisible());
        form1->live_action->setChecked(true);
        form1->load_file(file("five.csv", "value\n2\n4\n4\n5\n8\n"), {});
        form1->Button6->click();
        QVERIFY(form1->spread_menu->menuAction()->isVisible());
        form1->TrackBar2->setValue(1);
        form1->live->flush();
        const int redraws = form1->live->redraws();
        QVERIFY(form1->loaded_samples->text().endsWith("σ = 0.01128 (Silverman 0.4868)"));

        emit form1->spread_menu->aboutToShow();
        const QList<QAction*> entries = form1->spread_menu->actions();
        QCOMPARE(entries.size(), 5);
        QStringList checked;
        for (QAction* entry : entries) {
            QVERIFY2(entry->text().endsWith(" value units"), qPrintable(entry->text()));
            if (entry->isChecked()) checked << entry->text().section("  ", 0, 0);
        }
        QCOMPARE(checked, QStringList{"Silverman"});
        QVERIFY(entries[2]->text().startsWith("Sheather–Jones  "));
        entries[2]->trigger();

        const std::vector<double> values = {2, 4, 4, 5, 8};
        const double h = bandwidth::estimate(bandwidth::Rule::sheather_jones, values, 6).value;
        const int position = std::clamp(spread_position(h, 2, 8, 532), 1, 100);
        QCOMPARE(form1->TrackBar2->value(), position);
        const QString sigma = QString::number(position / 532.0 * 6, 'g', 4);
        const QString value = QString::number(h, 'g', 4);
        const QString rule = value == sigma ? "" : " " + value;
        const QString words = "σ = " + sigma + " value units (Sheather–Jones" + rule + ")";
        QVERIFY2(form1->TrackBar2->toolTip().endsWith(": " + words),
                 qPrintable(form1->TrackBar2->toolTip()));
        // The label's line keeps σ and the rule's value, shortening the rest.
        const QString line = form1->loaded_samples->text().section('\n', 3);
        QVERIFY2(line == "σ = " + sigma + " (SJ" + rule + ")" &&
                     QFontMetrics(form1->loaded_samples->font()).horizontalAdvance(line) <=
                         form1->loaded_samples->width(),
                 qPrintable(line));
        form1->live->flush();
        QCOMPARE(form1->live->redraws(), redraws + 1);
        QVERIFY2(form2->Image1->accessibleDescription().contains(
                     QString("at spread %1 px, σ = %2 value units (Sheather–Jones")
                         .arg(position)
                         .arg(sigma)),
                 qPrintable(form2->Image1->accessibleDescription()));

        form1->Button5->click();
        QVERIFY(!form1->spread_menu->menuAction()->isVisible());
        QVERIFY(!form1->TrackBar2->toolTip().contains("σ ="));
    }

    // Round(h / (b - a) * width), ties to even: 0.5 / 10 * 532 = 26.6.
    void spreadPositionIsTheBandwidthInPixelsOfThePicture() {
        QCOMPARE(spread_position(0.5, 0, 10, 532), 27);
        QCOMPARE(spread_position(1.5, 1, 2, 1), 2);  // 1.5 to even
        QCOMPARE(spread_position(2.5, 0, 1, 1), 2);  // 2.5 to even
        QCOMPARE(spread_position(1e300, 0, 1, 532), INT_MAX);
    }

    // Positions (x - 2) / 6 on [2, 8]: ticks at 0, 177.33 and 266; the
    // largest value ticks in column 532, just right of the picture. The
    // spread comes from the rule of thumb: 0.4868 / 6 * 532 = 43.16.
    void aFileGivesItsTicksItsSpreadAndTheDisplay() {
        form1->PageControl1->setCurrentWidget(form1->TabSheet3);
        form1->show();
        form1->load_file(file("five.csv", "# five values\nvalue\n2\n4\n4\n5\nNA\n8\n"), {});
        QCOMPARE(windows->errors, QStringList());
        QCOMPARE(form1->PageControl1->currentWidget(), form1->TabSheet2);
        QCOMPARE(tick_columns(), (std::vector<int>{0, 177, 266}));
        QCOMPARE(test_support::count_of(picture(), kGray), 3 * 6);
        QCOMPARE(test_support::count_of(picture(), canvas::kWhite), 532 * 286 - 3 * 6);
        QCOMPARE(form1->TrackBar2->value(), 43);
        QCOMPARE(montecarlo::sums_sigma(), 43.0 / 532);
        QCOMPARE(windows->governed_state(), QString("buttons 1111 sliders 111 cursor default"));
        QVERIFY(form1->loaded_samples->isVisible());
        QCOMPARE(form1->loaded_samples->text(),
                 QString("five.csv\ncolumn 1, value\n5 samples, 1 missing\n"
                         "σ = 0.485 (Silverman 0.4868)"));
        const auto store = montecarlo::sample_store();
        QCOMPARE(store.size(), std::size_t{6});
        QCOMPARE(store[2].x, 1.0 / 3);
        QCOMPARE(store[5].x, 1.0);

        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());
        QCOMPARE(picture().curves().size(), std::size_t{1});
        QCOMPARE(picture().curves()[0].name, std::string("density"));
        QVERIFY2(montecarlo::kernel_sums_computed() == 1, "the load's sums serve the display");

        // Positions read back in the file's units, from 2 to 8, and the
        // density per unit of the file, 1 / 6 of its value over [0, 1]; the
        // column's header "value" names no unit.
        QVERIFY(form2->readout(0).contains("x = 0<br>value = 2 value units<br>"));
        QVERIFY(form2->readout(531).contains("x = 1<br>value = 8 value units<br>"));
        const double density_at_0 = montecarlo::derived_value(0, 0, 43.0 / 532) / 6;
        QVERIFY2(form2->readout(0).contains(QString("density = %1 1/(value units)</p>")
                                                .arg(QString::number(density_at_0, 'g', 6))),
                 qPrintable(form2->readout(0)));
        const std::string data = form2->data_table(table_writer::csv);
        QVERIFY2(data.starts_with("column,x,value,density (1/(value units))\r\n0,0,2,"),
                 data.c_str());
        const double density_cell = std::stod(data.substr(data.find("\r\n0,0,2,") + 8));
        QVERIFY2(std::fabs(density_cell - density_at_0) <= 1e-15 * density_at_0, data.c_str());
        // 43 / 532 of the support's 6 units.
        QCOMPARE(
            form2->Image1->accessibleDescription(),
            QString(
                "Monte Carlo: derived functions of 5 samples from five.csv on [2, 8] value "
                "units at spread 43 px, σ = 0.485 value units (Silverman 0.4868); curves density "
                "(1/(value units))."));
        form1->Button5->click();
        QVERIFY(!form2->readout(531).contains("value ="));
    }

    // The samples' positions and the page's spread are all a display needs:
    // the same store, made by hand, draws the same picture.
    void theDisplayIsThatOfAStoreOfThePositions() {
        form1->load_file(file("waits.csv", "3.5\n0.25\n1\n1\n7\n2.75\n"), {"", {}, 0.0, 8.0});
        form1->CheckBox2->setChecked(true);
        form1->Button6->click();
        const std::vector<canvas::Colour> shown = test_support::pixels_of(picture());

        canvas::Picture expected(532, 286);
        montecarlo::reset();
        montecarlo::mc_set_target(expected);
        std::vector<montecarlo::TSample> store{{}};
        for (double x : {0.25, 1.0, 1.0, 2.75, 3.5, 7.0})
            store.push_back({x / 8, static_cast<std::int32_t>(store.size())});
        montecarlo::replace_store(store);
        const double sigma = static_cast<long double>(form1->TrackBar2->value()) / 532;
        canvas::clear_plot(expected);
        montecarlo::plot_derived(0, sigma);
        montecarlo::plot_derived(1, sigma);
        QVERIFY(shown == test_support::pixels_of(expected));
    }

    void refusals_data() {
        QTest::addColumn<bool>("after_a_file");  // else after a run
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("from");  // NaN: not given
        QTest::addColumn<QString>("error");
        QTest::addColumn<quint64>("budget");  // bytes of memory for the load; 0: as given
        const double none = std::nan("");
        // A hundred values take 1616 bytes in the store and, at their
        // rule-of-thumb spread, some 1900 for the positions their sums read.
        QByteArray hundred, thousand;
        for (int i = 0; i < 1000; ++i)
            (i < 100 ? hundred : thousand) += QByteArray::number(i) + '\n';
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
                << "data.csv: the support [2, 5] does not hold 1" << quint64{0};
            row("a file that is not there") << QByteArray() << "" << none
                                            << "gone.csv: No such file or directory" << quint64{0};
            row("no memory for the store")
                << thousand << "" << none << "Out of memory" << quint64{8000};
            row("no memory for the sums")
                << hundred << "" << none << "Out of memory" << quint64{1700};
        }
    }

    // After a refusal the samples, the sums, the picture, the controls and
    // all that is said of them are as they were, and the window is ready:
    // after a run, and after a file was loaded and displayed in its units.
    void refusals() {
        QFETCH(bool, after_a_file);
        QFETCH(QByteArray, text);
        QFETCH(QString, column);
        QFETCH(double, from);
        QFETCH(QString, error);
        QFETCH(quint64, budget);
        form1->show();
        if (after_a_file) {
            QCOMPARE(form1->load_file(file("kept.csv", "4\n1\n2.5\n7\n"), {"", {}, 0.0, 10.0}),
                     std::nullopt);
            form1->Button6->click();
        } else {
            form1->Button5->click();
        }
        form1->TrackBar2->setValue(37);
        const State before = state();
        const QString path = text.isEmpty() ? folder.filePath("gone.csv") : file("data.csv", text);
        SamplesOptions options{column.toStdString(), {}, {}, {}};
        if (!std::isnan(from)) options.from = from;
        const int sums_before = montecarlo::kernel_sums_computed();
        numerics::set_memory_budget(budget);
        const std::optional<QString> refused = form1->load_file(path, options);
        numerics::set_memory_budget(0);
        QCOMPARE(refused, std::optional<QString>(error));
        // The sums are tried only once the store is made.
        const bool sums_tried = montecarlo::kernel_sums_computed() > sums_before;
        QCOMPARE(sums_tried, QString(QTest::currentDataTag()).startsWith("no memory for the sums"));
        QCOMPARE(windows->errors, QStringList({error}));
        const State after = state();
        QCOMPARE(after.said, before.said);
        QVERIFY2(after.positions == before.positions, "the store changed");
        QVERIFY2(after.pixels == before.pixels, "the picture changed");
    }

    // A lognormal sample on a log scale: the store holds the logarithms on
    // [ln smallest, ln largest]; the data give each column's value in the
    // file's units and the density per file unit, g(ln v) / v, with g summed
    // here directly from the logarithms and their reflections at the ends.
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
        const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
        QVERIFY(origin && origin->logarithmic);
        QCOMPARE(origin->from, *std::min_element(logs.begin(), logs.end()));
        QCOMPARE(origin->to, *std::max_element(logs.begin(), logs.end()));
        QCOMPARE(form1->loaded_samples->text().section('\n', 0, 2),
                 QString("sizes.txt\ncolumn 1, size (bytes) (log)\n200 samples, 0 missing"));
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());

        const long double from = origin->from, length = origin->to - from;
        const long double sigma = montecarlo::sums_sigma() * length;  // in ln units
        const auto g = [&](long double u) {
            long double sum = 0;
            for (const double y : logs)
                for (int k = -1; k <= 1; ++k)
                    for (const long double image :
                         {y + 2 * k * length, 2 * from - y + 2 * k * length}) {
                        const long double d = (u - image) / sigma;
                        sum += std::exp(-d * d / 2);
                    }
            return sum / (logs.size() * sigma * std::sqrt(2 * M_PIl));
        };
        const std::string data = form2->data_table(table_writer::csv);
        QVERIFY2(data.starts_with("column,x,value,density (1/bytes)\r\n"), data.c_str());
        std::istringstream rows(data.substr(data.find('\n') + 1));
        std::string row;
        int count = 0;
        while (std::getline(rows, row)) {
            double cells[4];
            QCOMPARE(std::sscanf(row.c_str(), "%lf,%lf,%lf,%lf", &cells[0], &cells[1], &cells[2],
                                 &cells[3]),
                     4);
            const auto [column, x, value, density] = cells;
            const long double u = from + x * length;
            QVERIFY2(std::fabs(value - std::exp(u)) <= 1e-14 * value, row.c_str());
            // Each term the sums leave out weighs below 1e-9 of a sample's peak.
            const long double expected = g(u) / value;
            const long double within = 2e-9 / (sigma * std::sqrt(2 * M_PIl)) / value;
            QVERIFY2(std::fabs(density - expected) <= within,
                     qPrintable(QString("%1: expected %2").arg(row.c_str()).arg(double(expected))));
            if (column == 266) {
                QVERIFY2(form2->readout(266).contains(
                             QString("value = %1 bytes").arg(QString::number(value, 'g', 6))),
                         qPrintable(form2->readout(266)));
                QVERIFY2(form2->readout(266).contains(
                             QString("density = %1 1/bytes").arg(QString::number(density, 'g', 6))),
                         qPrintable(form2->readout(266)));
            }
            ++count;
        }
        QCOMPARE(count, 532);
        QVERIFY2(form2->Image1->accessibleDescription().contains(
                     QString("200 samples from sizes.txt on [%1, %2] bytes, log scale at spread "
                             "%3 px, σ = ")
                         .arg(QString::fromStdString(number_text::shortest(std::exp(origin->from))),
                              QString::fromStdString(number_text::shortest(std::exp(origin->to))))
                         .arg(form1->TrackBar2->value())),
                 qPrintable(form2->Image1->accessibleDescription()));
        QVERIFY2(form2->Image1->accessibleDescription().contains(" ln bytes (Silverman "),
                 qPrintable(form2->Image1->accessibleDescription()));
        QVERIFY2(form2->Image1->accessibleDescription().endsWith("; curves density (1/bytes)."),
                 qPrintable(form2->Image1->accessibleDescription()));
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
        QVERIFY2(after.positions == before.positions, "the store changed");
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
        form1->TrackBar2->setValue(form1->TrackBar2->value() + 20);
        form1->live->flush();
        const std::vector<canvas::Colour> live = test_support::pixels_of(picture());
        QVERIFY2(live != before, "live redraw followed the spread");
        form1->Button6->click();
        QVERIFY2(test_support::pixels_of(picture()) == live, "a press draws what live drew");
        QCOMPARE(windows->errors, QStringList());

        form1->Button5->click();
        QCOMPARE(montecarlo::sample_store().size(), std::size_t{2001});
        QCOMPARE(montecarlo::samples_origin(), nullptr);
        QVERIFY(!form1->loaded_samples->isVisible());
        form1->RadioGroup1->item(0)->click();
        QVERIFY2(!form1->Button6->isEnabled(), "a run's samples are stale after a new function");
    }

    // The dialog offers the columns of numbers only, with their figures, and
    // lets the support grow but not shrink; the load takes what it says.
    void theDialogChoosesTheColumnAndWidensTheSupport() {
        const QString path = file("two.csv", "name,a,b\nx,1,10\ny,2,30\nz,NA,20\n");
        std::optional<SamplesOptions> chosen;
        form1->set_samples_asker([&](const samples_reader::Table& table, const SamplesOptions&) {
            SamplesDialog dialog(table, nullptr);
            auto* column = dialog.findChild<QComboBox*>();
            auto* open = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            const auto edits = dialog.findChildren<QLineEdit*>();
            if (!column || edits.size() != 2) qFatal("the dialog lacks its fields");
            QStringList offered;
            for (int i = 0; i < column->count(); ++i)
                offered << column->itemText(i);
            if (offered != QStringList({"a", "b"}))
                qFatal("offered %s", qPrintable(offered.join(',')));
            column->setCurrentIndex(1);
            if (edits[0]->text() != "10" || edits[1]->text() != "30") qFatal("not b's figures");
            edits[0]->setText("11");
            if (open->isEnabled()) qFatal("a support that leaves out 10 was accepted");
            edits[0]->setText("0");
            edits[1]->setText("40");
            if (!open->isEnabled()) qFatal("a wider support was refused");
            chosen = dialog.options();
            return chosen;
        });
        open(path);
        QCOMPARE(windows->errors, QStringList());
        QVERIFY(chosen && chosen->index == std::size_t{2});
        QCOMPARE(
            form1->loaded_samples->text(),
            QString("two.csv\ncolumn 3, b\n3 samples, 0 missing\nσ = 5.414 (Silverman 5.392)"));
        const auto store = montecarlo::sample_store();
        QCOMPARE(store[1].x, 0.25);
        QCOMPARE(store[3].x, 0.75);
    }

    // "Spread" in the dialog lists the rules, each given its bandwidth for
    // the chosen column once worked out; the one chosen starts the spread.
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
        const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
        QVERIFY(origin && origin->spread_rule);
        QCOMPARE(origin->spread_rule->rule, bandwidth::Rule::sheather_jones);
        const std::vector<double> b = {10, 20, 25, 30};
        const double h = bandwidth::estimate(bandwidth::Rule::sheather_jones, b, 20).value;
        QCOMPARE(origin->spread_rule->estimate.value, h);
        QCOMPARE(form1->TrackBar2->value(), std::clamp(spread_position(h, 10, 30, 532), 1, 100));
    }

    // "Logarithmic" refuses a column with a value of 0 or below, naming its
    // line, and a support from 0; the support stays in the file's units and
    // the store holds the logarithms' positions on [ln 1, ln 100].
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
        QVERIFY(chosen && chosen->logarithmic && chosen->from == 1.0);
        QCOMPARE(form1->loaded_samples->text().section('\n', 0, 2),
                 QString("sizes.csv\ncolumn 2, b (log)\n3 samples, 0 missing"));
        const auto store = montecarlo::sample_store();
        QCOMPARE(store[2].x, 0.5);
        QCOMPARE(montecarlo::samples_origin()->to, std::log(100.0));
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
            QStringList seen;  // box, note, summary: at each showing of the dialog
            double from, to;   // the samples loaded: their support
            std::size_t count;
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
            const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
            QVERIFY(origin);
            QCOMPARE(origin->from, c.from);
            QCOMPARE(origin->to, c.to);
            QCOMPARE(montecarlo::sample_store().size() - 1, c.count);
        }
    }

    // Ticking "Decimal comma" reads the file again; the dialog then shows the
    // column, the scale and the rule chosen before it.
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
                QComboBox* spread = nullptr;
                for (auto* box : dialog.findChildren<QComboBox*>())
                    if (box->accessibleName() == "Spread") spread = box;
                if (!column || !comma || !logarithmic || !spread)
                    qFatal("the dialog lacks a field");
                seen << QString("column %1, log %2, %3")
                            .arg(column->currentIndex())
                            .arg(logarithmic->isChecked())
                            .arg(spread->currentText().section("  ", 0, 0));
                if (seen.size() == 1) {
                    column->setCurrentIndex(1);
                    logarithmic->setChecked(true);
                    spread->setCurrentIndex(static_cast<int>(bandwidth::Rule::scott));
                    comma->setChecked(!comma->isChecked());  // ends the dialog
                }
                return std::optional<SamplesOptions>(dialog.options());
            });
        open(path);
        QCOMPARE(windows->errors, QStringList());
        QCOMPARE(seen, QStringList({"column 0, log 0, Silverman", "column 1, log 1, Scott"}));
        const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
        QVERIFY(origin && origin->logarithmic && origin->spread_rule);
        QCOMPARE(origin->spread_rule->rule, bandwidth::Rule::scott);
        QCOMPARE(origin->column_number, std::size_t{2});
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
    // the store, the page, the slider, the label and the picture as they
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
        form1->TrackBar2->setValue(30);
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
    // reach the dialog or the store, also where its read ends while the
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
        const montecarlo::SamplesOrigin* origin = montecarlo::samples_origin();
        QVERIFY(origin && origin->file == "second.csv" && origin->to == 4.0);
        QCOMPARE(montecarlo::sample_store().size(), std::size_t{4});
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
    // load_file ends on the same file: the same store, picture and words, or
    // the same refusal; a spread value out of reach as a misuse of --bandwidth.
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
        QTest::newRow("a spread out of reach")
            << table << "a" << 1000.0
            << "--bandwidth 1000 lies outside the spread's range 0.007519 to 0.7519 a units for "
               "this file";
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

    // Where no sample's weight reaches a column (a wide gap in the values, a
    // small spread), the running mean and spread of own samples are
    // undefined there: the curves break, the data's cells are empty, and the
    // readout and the description say so. The density is 0 there.
    void columnsOutOfReachLeaveGapsInTheMeanAndSpread() {
        form1->show();
        QCOMPARE(form1->load_file(file("apart.csv", "1\n2\n3\n50\n51\n100\n"), {}), std::nullopt);
        form1->TrackBar2->setValue(1);
        for (QCheckBox* box : {form1->CheckBox1, form1->CheckBox2, form1->CheckBox3})
            box->setChecked(true);
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList());
        const std::vector<canvas::Curve>& curves = picture().curves();
        QCOMPARE(curves.size(), std::size_t{3});
        std::vector<int> gaps;
        for (const canvas::Curve& curve : curves)
            gaps.push_back(static_cast<int>(
                std::count_if(curve.points.begin(), curve.points.end(),
                              [](const canvas::CurvePoint& p) { return p.is_gap(); })));
        QCOMPARE(gaps, (std::vector<int>{0, 425, 425}));
        QVERIFY(curves[1].points[100].is_gap() && !curves[1].points[0].is_gap());

        // Column 100 lies 0.17 from the nearest value, 90 spreads away: no
        // line of the mean or the spread crosses it.
        for (const canvas::Colour colour : {canvas::plot_colours[7], canvas::plot_colours[8]})
            for (int y = 0; y < picture().height(); ++y)
                QVERIFY2(picture().pixel_at(100, y) != colour, qPrintable(QString::number(y)));
        const QString readout = form2->readout(100);
        QVERIFY2(readout.contains("density = 0 1/units<br>") &&
                     readout.contains("running_mean: no samples within reach<br>") &&
                     readout.endsWith("running_spread: no samples within reach</p>"),
                 qPrintable(readout));
        QVERIFY(form2->readout(0).contains("running_mean = 0 units<br>"));
        const std::string data = form2->data_table(table_writer::csv);
        QVERIFY2(data.starts_with("column,x,value,density (1/units),running_mean (units),"
                                  "running_spread (units²)\r\n"),
                 data.c_str());
        QVERIFY2(
            data.find("\r\n100,0.18832391713747645,19.64406779661017,0,,\r\n") != std::string::npos,
            data.c_str());
        QCOMPARE(form2->Image1->accessibleDescription(),
                 QString("Monte Carlo: derived functions of 6 samples from apart.csv on [1, 100] "
                         "units at spread 1 px, σ = 0.1861 units (Silverman 22.76); curves density "
                         "(1/units), running "
                         "mean (units), "
                         "running spread (units²); running mean and "
                         "running spread undefined in 425 of 532 columns, with no samples within "
                         "reach."));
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
