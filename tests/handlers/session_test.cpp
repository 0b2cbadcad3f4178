// A long session: ten rounds of the same 105 mixed actions over all three
// pages and own samples, through the real handlers, offscreen. The heaviest
// settings are in every round, so the first round already holds every buffer
// the session needs: the heap in use after the last round must be within a
// few MiB of the heap after the first. Leaks are the sanitizer's to find, at
// exit.
#include <malloc.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "app/controls.h"
#include "app/main_window.h"
#include "handler_driver.h"

#ifdef __SANITIZE_ADDRESS__
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds on the heap now.
double heap_mib() {
#ifdef __SANITIZE_ADDRESS__
    const double bytes = static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    const double bytes = static_cast<double>(m.uordblks + m.hblkhd);
#endif
    return bytes / (1 << 20);
}

// Resident memory now, from the kernel.
double resident_mib() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    return -1;
}

constexpr double kAllowedGrowthMiB = 4;

}  // namespace

class Session : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<handlers::Driver> driver;
    int round = 0;
    int step = 0;  // within the round

    TForm1& form() { return driver->form1(); }

    // A spread that differs from round to round and step to step.
    int spread(int largest) { return 1 + (round * 37 + step++ * 13) % largest; }

    void expect(const QString& what, const QStringList& errors) {
        QVERIFY2(errors.size() <= 1, qPrintable(what + ": " + errors.join("; ")));
        const QString m = driver->governed_mismatch();
        QVERIFY2(m.isEmpty(), qPrintable(what + ": " + m));
    }

    void press(QPushButton* button, const QString& what) {
        expect(what, driver->press(button, what));
    }

    void discrete_round() {
        form().PageControl1->setCurrentWidget(form().TabSheet1);
        for (int item = 0; item <= 4; ++item) {
            expect("choose", driver->choose(form().RadioGroup2, item, "choose"));
            if (item <= 1)
                for (int distance : {1, 7, 30, 60, 250, 300, 500}) {
                    form().TrackBar1->setValue(spread(300));
                    form().TrackBar7->setValue(distance);
                    press(form().Button2, "comb");
                }
            if (item == 2 || item == 3)
                for (int count : {-1000, -1, 0, 1, 2, 10, 250, 10'000}) {
                    // At count 1 and spread 1 the Fourier table is at its longest.
                    form().TrackBar1->setValue(count == 1 ? 1 : spread(300));
                    form().SpinEdit3->setValue(count);
                    form().CheckBox6->setChecked(true);
                    form().CheckBox7->setChecked(true);
                    press(form().Button2, "stop density");
                }
            if (item == 4)
                for (int mode = 1; mode <= 3; ++mode) {
                    form().CheckBox6->setChecked(mode & 1);
                    form().CheckBox7->setChecked(mode & 2);
                    press(form().Button2, "guitar");
                }
        }
    }

    void continuous_round() {
        form().PageControl1->setCurrentWidget(form().TabSheet3);
        for (int item = 0; item <= 5; ++item) {
            expect("choose", driver->choose(form().RadioGroup3, item, "choose"));
            const int modes = item <= 3 ? 4 : item == 4 ? 2 : 0;
            for (int mode = 0; mode < modes; ++mode) {
                form().TrackBar3->setValue(spread(250));
                form().CheckBox8->setChecked(item == 4 || (mode & 1));
                form().CheckBox9->setChecked(item == 4 ? mode == 1 : (mode & 2) != 0);
                press(form().Button3, "continuous");
            }
        }
    }

    void monte_carlo_round() {
        form().PageControl1->setCurrentWidget(form().TabSheet2);
        for (int item : {1, 0}) {
            expect("choose", driver->choose(form().RadioGroup1, item, "choose"));
            for (int count : {100, 1000, 10'000}) {
                expect("samples", driver->set_samples(count));
                form().TrackBar2->setValue(spread(100));
                press(form().Button5, "run");
                for (int display = 0; display < 4; ++display) {
                    form().TrackBar2->setValue(spread(100));
                    for (QCheckBox* box : {form().CheckBox1, form().CheckBox2, form().CheckBox3,
                                           form().CheckBox4, form().CheckBox5})
                        box->setChecked(true);
                    press(form().Button6, "display");
                }
            }
        }
    }

    // A few samples and many (their sums then come from bins), each
    // displayed, and a file that is refused.
    void own_samples_round() {
        form().PageControl1->setCurrentWidget(form().TabSheet2);
        for (const QString& path : {few, many}) {
            expect("open", driver->load(path, {}));
            form().own_spread_slider->setValue(spread(815) - 1);  // own samples' own steps
            press(form().Button6, "display");
        }
        expect("refused", driver->load(folder.filePath("none.csv"), {}));
    }

    QTemporaryDir folder;
    QString few, many;

  private slots:
    void initTestCase() {
        few = handlers::write_samples(folder.filePath("few.csv"), 300,
                                      [](double u, int) { return std::round(u * 40); });
        many = handlers::write_samples(folder.filePath("many.csv"), 30'000,
                                       [](double u, int) { return -std::log(u); });
    }

    void init() { driver = std::make_unique<handlers::Driver>(); }

    void cleanup() { driver.reset(); }

    void thousandMixedActions() {
        double heap_first = 0, resident_first = 0;
        for (round = 0; round < 10; ++round) {
            step = 0;
            const long before = driver->actions();
            discrete_round();
            continuous_round();
            monte_carlo_round();
            own_samples_round();
            if (QTest::currentTestFailed()) return;
            QCOMPARE(driver->actions() - before, 105L);
            if (round == 0) {
                heap_first = heap_mib();
                resident_first = resident_mib();
            }
        }
        const double heap_last = heap_mib(), resident_last = resident_mib();
        qInfo(
            "%ld actions; heap in use %.2f MiB after the first round, %.2f MiB after the "
            "last; resident %.1f MiB and %.1f MiB",
            driver->actions(), heap_first, heap_last, resident_first, resident_last);
        QVERIFY2(heap_last - heap_first <= kAllowedGrowthMiB, "the heap grew from round to round");
    }
};

QTEST_MAIN(Session)
#include "session_test.moc"
