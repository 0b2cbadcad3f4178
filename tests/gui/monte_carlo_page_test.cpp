// "Display Derived Functions : " through its handler, after real runs.
#include <QCheckBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "canvas/plot.h"
#include "numerics/montecarlo.h"
#include "numerics/testing.h"
#include "support/pictures.h"
#include "support/windows_test.h"

// Drives the Monte Carlo page through its own buttons: Button5 makes a run, the check boxes choose
// curves, and Button6 displays them. Results are judged by counting pixels of a curve's colour in
// the picture, by the error texts collected in windows->errors, and by the state of the controls.
// A run comes first in each test, since the display works on the samples it stores.
class MonteCarloPageTest : public test_support::WindowsTest {
    Q_OBJECT

  private:
    int count(canvas::Colour c) const { return test_support::count_of(windows->picture(), c); }

    // Sets all five boxes, so ticks left from before are cleared; an empty list unticks
    // everything.
    void tick_only(std::initializer_list<QCheckBox*> ticked) {
        for (QCheckBox* box : {form1->CheckBox1, form1->CheckBox2, form1->CheckBox3,
                               form1->CheckBox4, form1->CheckBox5})
            box->setChecked(std::find(ticked.begin(), ticked.end(), box) != ticked.end());
    }

    // A failing QVERIFY returns only from this helper: the test is marked failed, but its caller
    // carries on.
    void expect_ready() {
        QVERIFY(form1->Button2->isEnabled() && form1->Button3->isEnabled());
        QVERIFY(form1->Button5->isEnabled() && form1->Button6->isEnabled());
        QVERIFY(form1->TrackBar1->sliderVisible() && form1->TrackBar2->sliderVisible() &&
                form1->TrackBar3->sliderVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

  private slots:
    void everyTickedCurveIsDrawnOverTheSampleTicks() {
        form1->Button5->click();
        tick_only({form1->CheckBox1, form1->CheckBox2, form1->CheckBox3, form1->CheckBox4,
                   form1->CheckBox5});
        form1->Button6->click();
        QVERIFY(windows->errors.isEmpty());
        for (int colour = 6; colour <= 10; ++colour)
            QVERIFY2(count(canvas::plot_colours[colour]) > 100,
                     qPrintable(QString::number(colour)));
        QVERIFY(count(canvas::plot_colours[5]) > 100);  // the ticks
        // All five curves share one computation of the kernel sums.
        QCOMPARE(montecarlo::kernel_sums_computed(), 1);
        expect_ready();
    }

    void noTickedBoxLeavesAClearPicture() {
        form1->Button5->click();
        tick_only({});
        form1->Button6->click();
        // 532 * 286 is the whole picture, so the run's ticks must be gone too.
        QCOMPARE(count(canvas::kWhite), 532 * 286);
    }

    void anEmptyColumnEndsTheRunningMeanAfterTheDensity() {
        // With 100 samples and a spread of one pixel in 532, some column gets no weight, and its
        // mean becomes 0 / 0.
        form1->SpinEdit2->setValue(100);
        form1->TrackBar2->setValue(1);
        form1->Button5->click();
        tick_only({form1->CheckBox1, form1->CheckBox2});
        form1->Button6->click();
        QCOMPARE(windows->errors, QStringList({"Invalid floating point operation"}));
        QVERIFY2(count(canvas::plot_colours[6]) > 100, "the density was drawn before");
        QCOMPARE(count(canvas::plot_colours[7]), 0);
        expect_ready();
    }

    void aConstantCurveCannotBeScaled() {
        form1->Button5->click();
        // Samples so far out that every column's weights vanish: D' is 0 everywhere.
        montecarlo::replace_store({montecarlo::TSample{}, {40.0, 1}, {41.0, 2}});
        // The spread is 20 / 532, about 0.038, while the nearest sample lies at least 39 from any
        // column in [0, 1].
        form1->TrackBar2->setValue(20);
        tick_only({form1->CheckBox4});
        form1->Button6->click();
        // Highest and lowest value are equal, so scaling to the picture's height divides by a
        // range of 0.
        QCOMPARE(windows->errors, QStringList({"Floating point division by zero"}));
        QCOMPARE(count(canvas::plot_colours[9]), 0);
        expect_ready();
    }
};

QTEST_MAIN(MonteCarloPageTest)
#include "monte_carlo_page_test.moc"
