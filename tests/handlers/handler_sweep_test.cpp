// Every action of the three pages through its real handler, over the control
// space the window can reach. Each action must end with a picture, or with
// exactly one of the three error texts and only where the page's rules name
// it; the seven controls ui_flags governs must then show the table; and no
// non-finite real may reach a pixel (canvas::pixel asserts it, so this
// program is built only where assertions are on).
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <map>

#include "app/controls.h"
#include "app/main_window.h"
#include "canvas/plot.h"
#include "handler_driver.h"
#include "numerics/montecarlo.h"
#include "oracle/montecarlo_oracle.h"

#ifdef NDEBUG
#error "the sweep relies on the assertion in canvas::pixel: build it with assertions on"
#endif

namespace {

using canvas::Colour;
using canvas::plot_colours;

constexpr int W = 532;
const Colour kRed = plot_colours[0], kGreen = plot_colours[1], kYellow = plot_colours[2],
             kGray = plot_colours[5], kFuchsia = plot_colours[6], kBlack = plot_colours[15];

const QString kRangeCheck = "Range check error";
const QString kDivisionByZero = "Floating point division by zero";
const QString kInvalidOperation = "Invalid floating point operation";

// Actions swept and errors met, over the whole program.
long swept = 0;
std::map<QString, long> errors_met;

}  // namespace

class HandlerSweep : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<handlers::Driver> driver;

    TForm1& form() { return driver->form1(); }

    // The action's outcome against the one expected (empty: a picture),
    // then the governed controls. Returns what went wrong, if anything.
    QString outcome(const QString& what, const QStringList& errors, const QString& expected) {
        for (const QString& e : errors)
            ++errors_met[e];
        const QStringList want = expected.isEmpty() ? QStringList() : QStringList{expected};
        if (errors != want)
            return QStringLiteral("%1: ended with [%2], expected [%3]")
                .arg(what, errors.join("; "), want.join("; "));
        if (const QString m = driver->governed_mismatch(); !m.isEmpty()) return what + ": " + m;
        return {};
    }

    QString picture_shows(const QString& what, const std::set<Colour>& required,
                          const std::set<Colour>& allowed) {
        const QString m = handlers::colour_mismatch(driver->picture(), required, allowed);
        return m.isEmpty() ? m : what + ": the picture has " + m;
    }

    static void set_boxes(QCheckBox* exact, QCheckBox* sense, int mode) {
        exact->setChecked(mode & 1);
        sense->setChecked(mode & 2);
    }

    // A stop density press (items 2, 3) must end as the set-up's table and
    // the stops say: a negative count fails the set-up while its table
    // length Round(c W^2 / (2 pi n p)) + 1 is negative (d = W / n, sigma =
    // p / W); a sensed density without stops on the grid has no scale.
    static QString stop_density_error(int item, int count, int spread, int mode) {
        const long double cutoff = std::sqrt(2 * std::log(1e9L));
        const long double terms = cutoff * W * W / (2 * 3.14159265358979323846L * count * spread);
        if (count < 0 && terms < -1.5L) return kRangeCheck;
        const bool no_stop = count < 0 || (item == 3 && count <= 1);
        if ((mode & 2) && no_stop) return kDivisionByZero;
        return {};
    }

    QString continuous_press(int item, int mode, int spread) {
        form().TrackBar3->setValue(spread);
        set_boxes(form().CheckBox8, form().CheckBox9, mode);
        const QString what = QStringLiteral("Continuous item %1, mode %2, spread %3")
                                 .arg(item)
                                 .arg(mode)
                                 .arg(spread);
        if (QString m = outcome(what, driver->press(form().Button3, what), {}); !m.isEmpty())
            return m;
        std::set<Colour> required;
        if (mode & 1) required.insert(kBlack);
        if (mode & 2) required.insert(kGreen);
        if (item == 4) {  // tick marks in black; the asymptotic curve in red
            required.insert(kBlack);
            if (mode & 2) required.insert(kRed);
        }
        // Where the sensed curve runs on the exact one, it covers it.
        const std::set<Colour> allowed = {kBlack, kGreen, kRed};
        if (mode == 3 && item != 4) required.erase(kBlack);
        return picture_shows(what, required, allowed);
    }

    QString discrete_press(int item, int spread, int distance, int count, int mode) {
        form().TrackBar1->setValue(spread);
        form().TrackBar7->setValue(distance);
        if (item == 2 || item == 3) form().SpinEdit3->setValue(count);
        if (item >= 2) set_boxes(form().CheckBox6, form().CheckBox7, mode);
        const QString what = QStringLiteral(
                                 "Discrete item %1, spread %2, distance %3, count %4, "
                                 "mode %5")
                                 .arg(item)
                                 .arg(spread)
                                 .arg(distance)
                                 .arg(count)
                                 .arg(mode);
        const bool stops = item == 2 || item == 3;
        const QString expected = stops ? stop_density_error(item, count, spread, mode) : QString();
        if (QString m = outcome(what, driver->press(form().Button2, what), expected); !m.isEmpty())
            return m;
        if (!expected.isEmpty()) return {};
        if (item == 0) return picture_shows(what, {kRed}, {});
        if (item == 1) return picture_shows(what, {kGreen}, {});
        // Ticks, the exact curve in fuchsia, the sensed one in gray.
        const bool ticks = !(stops && (count < 0 || (item == 3 && count <= 1)));
        std::set<Colour> required;
        if (ticks || (mode & 2)) required.insert(kGray);
        if (mode & 1) required.insert(kFuchsia);
        if (QString m = picture_shows(what, required, {kGray, kFuchsia}); !m.isEmpty()) return m;
        const bool sensed_drawn = gray_above_ticks();
        if (sensed_drawn != bool(mode & 2))
            return what + (sensed_drawn ? ": a sensed curve not asked for" : ": no sensed curve");
        return {};
    }

    bool gray_above_ticks() {
        const canvas::Picture& p = driver->picture();
        for (int y = 0; y < p.height() - 6; ++y)
            for (int x = 0; x < p.width(); ++x)
                if (p.pixel_at(x, y) == kGray) return true;
        return false;
    }

    // Ticks the boxes of the types, and says so after `what`.
    QString tick(const std::vector<int>& types, QString what) {
        QCheckBox* boxes[] = {form().CheckBox1, form().CheckBox2, form().CheckBox3,
                              form().CheckBox4, form().CheckBox5};
        what += ", types";
        for (int t = 0; t < 5; ++t) {
            const bool on = std::find(types.begin(), types.end(), t) != types.end();
            boxes[t]->setChecked(on);
            if (on) what += QStringLiteral(" %1").arg(t);
        }
        return what;
    }

    // A column whose weights all vanish leaves a run's running mean and
    // spread 0 / 0; nothing else can fail for a run's samples.
    QString display(int spread, const std::vector<int>& types, bool& failed) {
        form().TrackBar2->setValue(spread);
        const QString what = tick(types, QStringLiteral("Display at spread %1").arg(spread));
        const auto ticked = [&](int t) {
            return std::find(types.begin(), types.end(), t) != types.end();
        };
        const QStringList errors = driver->press(form().Button6, what);
        failed = !errors.isEmpty();
        const double sigma = static_cast<long double>(spread) / W;
        const bool can_fail = ticked(1) || ticked(2);
        const QString expected =
            can_fail && oracle::has_weightless_column(montecarlo::sample_store(), W, sigma)
                ? kInvalidOperation
                : QString();
        if (QString m = outcome(what, errors, expected); !m.isEmpty()) return m;
        if (!expected.isEmpty()) return {};
        std::set<Colour> required = {kGray};
        for (int t : types)
            required.insert(plot_colours[t + 6]);
        // The spread bar in green and the zero line in yellow, where no curve covers them.
        std::set<Colour> allowed = {kGray, kGreen, kYellow};
        for (int t = 0; t < 5; ++t)
            allowed.insert(plot_colours[t + 6]);
        return picture_shows(what, required, allowed);
    }

    // Own samples' display never fails: where the samples in reach weigh less
    // than one, the running mean and spread leave a gap instead. Without a
    // bound, from a spread of a picture column up (a fraction 1 / 532 of the
    // values' range, step 381), every curve shows in its colour over the
    // ticks; below, a curve may be a few isolated points, or lie under the
    // next one drawn. Between bounds closer than the spread, the density is
    // flat and the other curves are a double's rounding, scaled to the
    // picture's height, that may hide one another.
    QString own_display(int step, const QString& file, bool bounded) {
        form().own_spread_slider->setValue(step);
        const QString what =
            tick({0, 1, 2, 3, 4}, QStringLiteral("Display of %1 at step %2").arg(file).arg(step));
        if (QString m = outcome(what, driver->press(form().Button6, what), {}); !m.isEmpty())
            return m;
        if (driver->picture().curves().size() != 5) return what + ": not every curve is recorded";
        std::set<Colour> required = {kGray};
        if (step >= 381 && !bounded)
            for (int t = 0; t < 5; ++t)
                required.insert(plot_colours[t + 6]);
        std::set<Colour> allowed = {kGray, kGreen, kYellow};
        for (int t = 0; t < 5; ++t)
            allowed.insert(plot_colours[t + 6]);
        return picture_shows(what, required, allowed);
    }

  private slots:
    void init() { driver = std::make_unique<handlers::Driver>(); }

    void cleanup() {
        swept += driver->actions();
        driver.reset();
    }

    void cleanupTestCase() {
        QString summary = QStringLiteral("Handler sweep: %1 actions").arg(swept);
        for (const auto& [text, n] : errors_met)
            summary += QStringLiteral(", %1 ending in \"%2\"").arg(n).arg(text);
        qInfo().noquote() << summary;
    }

    // Items 0 to 3 at every spread in all four combinations of the boxes,
    // the electron in all four, the heat exchanger's label.
    void continuousPage() {
        form().PageControl1->setCurrentWidget(form().TabSheet3);
        QVERIFY(
            outcome("Continuous, no item", driver->press(form().Button3, "no item"), {}).isEmpty());
        QVERIFY2(!driver->picture().has_bitmap(), "no item draws nothing");
        for (int item : {0, 1, 2, 3, 4}) {
            const QString choice = QStringLiteral("choose Continuous item %1").arg(item);
            QString m = outcome(choice, driver->choose(form().RadioGroup3, item, choice), {});
            QVERIFY2(m.isEmpty(), qPrintable(m));
            QCOMPARE(form().Label2->text(), QString("IHX Message Here"));
            const int spreads = item == 4 ? 1 : 250;
            for (int mode = 0; mode <= 3; ++mode)
                for (int spread = 1; spread <= spreads; ++spread) {
                    m = continuous_press(item, mode, spread);
                    QVERIFY2(m.isEmpty(), qPrintable(m));
                }
        }
        const QString m = outcome("choose Heat eXchanger",
                                  driver->choose(form().RadioGroup3, 5, "Heat eXchanger"), {});
        QVERIFY2(m.isEmpty(), qPrintable(m));
        QCOMPARE(form().Label2->text(), QString("Critical Mass Flow = 215.6 kg/s"));
    }

    // The combs at every spread and several distances; the stop densities
    // at every spread and count in all four combinations of the boxes.
    void discretePage() {
        form().PageControl1->setCurrentWidget(form().TabSheet1);
        QVERIFY(
            outcome("Discrete, no item", driver->press(form().Button2, "no item"), {}).isEmpty());
        QVERIFY2(!driver->picture().has_bitmap(), "no item draws nothing");
        for (int item : {0, 1, 2, 3, 4}) {
            const QString choice = QStringLiteral("choose Discrete item %1").arg(item);
            QString m = outcome(choice, driver->choose(form().RadioGroup2, item, choice), {});
            QVERIFY2(m.isEmpty(), qPrintable(m));
            for (int spread = 1; spread <= 300; ++spread) {
                if (item <= 1)
                    for (int distance : {1, 7, 60, 300, 500})
                        QVERIFY2((m = discrete_press(item, spread, distance, 0, 0)).isEmpty(),
                                 qPrintable(m));
                if (item >= 2)
                    for (int count : {-1000, -1, 0, 1, 2, 10, 250, 10'000})
                        for (int mode = 0; mode <= 3; ++mode) {
                            if (item == 4 && count != 0) continue;  // its count is fixed
                            QVERIFY2((m = discrete_press(item, spread, 300, count, mode)).isEmpty(),
                                     qPrintable(m));
                        }
            }
        }
    }

    // Own samples, a few and many (the kernel sums then come from bins), with
    // ties, a gap no weight crosses and a long tail, each displayed at every
    // step of their spread's slider; a refused file in between. Then the few
    // within declared bounds, by each boundary, at every seventh step.
    void ownSamples() {
        QTemporaryDir folder;
        const QString few =
            handlers::write_samples(folder.filePath("few.csv"), 300, [](double u, int i) {
                return i % 2 ? std::round(u * 40) / 4 : 100 + u;  // ties, and a wide gap
            });
        const QString many =
            handlers::write_samples(folder.filePath("many.csv"), 30'000, [](double u, int i) {
                return i % 3 ? -std::log(u) : 10 + u;  // a long tail, and a block beyond it
            });
        const QString bad = folder.filePath("bad.csv");
        QFile(bad).open(QIODevice::WriteOnly);
        for (const QString& path : {few, many}) {
            QString m = outcome(path, driver->load(path, {}), {});
            QVERIFY2(m.isEmpty(), qPrintable(m));
            QVERIFY2((m = picture_shows(path, {kGray}, {})).isEmpty(), qPrintable(m));
            m = outcome("bad.csv", driver->load(bad, {}), "bad.csv: no numbers");
            QVERIFY2(m.isEmpty(), qPrintable(m));
            for (int step = 0; step <= 814; ++step)
                QVERIFY2((m = own_display(step, path, false)).isEmpty(), qPrintable(m));
        }
        for (const auto method :
             {estimate::BoundaryMethod::reflect, estimate::BoundaryMethod::renormalize,
              estimate::BoundaryMethod::linear}) {
            SamplesOptions bounded{"", {}, 0.0, 101.0};
            bounded.boundary = method;
            const QString what = few + " on [0, 101], " + estimate::method_key(method);
            QString m = outcome(what, driver->load(few, bounded), {});
            QVERIFY2(m.isEmpty(), qPrintable(m));
            for (int step = 0; step <= 814; step += 7)
                QVERIFY2((m = own_display(step, what, true)).isEmpty(), qPrintable(m));
        }
    }

    // Runs of both functions at three counts and three spreads, each followed
    // by displays of all five curves at the other spreads.
    void monteCarloPage() {
        form().PageControl1->setCurrentWidget(form().TabSheet2);
        for (int item : {0, 1})
            for (int count : {100, 1000, 10'000})
                for (int run_spread : {1, 10, 100}) {
                    QString m;
                    if (form().RadioGroup1->ItemIndex() != item) {
                        const QString choice = QStringLiteral("choose function %1").arg(item);
                        m = outcome(choice, driver->choose(form().RadioGroup1, item, choice), {});
                        QVERIFY2(m.isEmpty(), qPrintable(m));
                    }
                    if (form().SpinEdit2->value() != count) {
                        m = outcome("# samples", driver->set_samples(count), {});
                        QVERIFY2(m.isEmpty(), qPrintable(m));
                    }
                    form().TrackBar2->setValue(run_spread);
                    const QString run = QStringLiteral(
                                            "Monte Carlo function %1, %2 samples, "
                                            "spread %3")
                                            .arg(item)
                                            .arg(count)
                                            .arg(run_spread);
                    m = outcome(run, driver->press(form().Button5, run), {});
                    QVERIFY2(m.isEmpty(), qPrintable(m));
                    m = picture_shows(run, {kGreen, kBlack, kGray}, {kRed, kGreen, kBlack, kGray});
                    QVERIFY2(m.isEmpty(), qPrintable(m));
                    for (int spread = 1; spread <= 100; ++spread) {
                        if (spread == run_spread) continue;
                        bool failed = false;
                        m = display(spread, {0, 1, 2, 3, 4}, failed);
                        QVERIFY2(m.isEmpty(), qPrintable(m));
                        // The curves that an empty column cannot stop.
                        if (failed) m = display(spread, {0, 3, 4}, failed);
                        QVERIFY2(m.isEmpty(), qPrintable(m));
                    }
                }
    }
};

QTEST_MAIN(HandlerSweep)
#include "handler_sweep_test.moc"
