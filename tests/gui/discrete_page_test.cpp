// "Show Graphics" on the Discrete page, through the real handler, offscreen.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "canvas/picture.h"
#include "canvas/plot.h"
#include "numerics/discrete.h"
#include "support/pictures.h"
#include "support/windows_test.h"

namespace {

// Chooses an item of RadioGroup2, sets the sample count and the two boxes, clicks Button2, and
// then checks the values held in the discrete namespace, the picture's pixels and the collected
// errors. Colours tell the parts of a stop drawing apart: fuchsia is the exact curve, while gray
// serves both the ticks and the sensed curve, which are separated by row. Many checks count pixels
// against the whole picture of 532 by 286, or 152152, so a stray colour anywhere fails. Tests that
// ask whether the picture was cleared first plant a blue pixel in it.
constexpr canvas::Colour kGray = canvas::rgb(128, 128, 128);
constexpr canvas::Colour kFuchsia = canvas::rgb(255, 0, 255);
constexpr canvas::Colour kBlue = canvas::rgb(0, 0, 255);

// Turns a slider position into a fraction of the picture's width, for example 250 / 532, about
// 0.47. The cast comes before the division because dividing the integers would give 0 for any
// position below 532.
double fraction(int pixels) { return static_cast<long double>(pixels) / 532; }

}  // namespace

class DiscretePageTest : public test_support::WindowsTest {
    Q_OBJECT

  private:
    canvas::Picture& picture() { return windows->picture(); }
    std::vector<canvas::Colour> pixels() { return test_support::pixels_of(picture()); }
    int count(canvas::Colour c) { return test_support::count_of(picture(), c); }

    // Gray pixels outside the six bottom rows, where only the ticks are.
    int gray_above_ticks() {
        // Rows 0 to 279 are scanned, so a gray pixel counted here cannot come from a tick and must
        // belong to the sensed curve.
        int n = 0;
        for (int y = 0; y < 286 - 6; ++y)
            for (int x = 0; x < 532; ++x)
                n += picture().pixel_at(x, y) == kGray;
        return n;
    }

    // Chooses the item as the user does, then sets the count and the boxes.
    void choose(int item, int samples, bool exact, bool sense) {
        form1->RadioGroup2->setItemIndex(item);
        form1->SpinEdit3->setValue(samples);
        form1->CheckBox6->setChecked(exact);
        form1->CheckBox7->setChecked(sense);
    }

  private slots:
    void setUpReceivesWhatTheItemUses_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("n");  // the count after the action
        QTest::addColumn<double>("d");
        // With no item chosen, neither the 50 of the spin edit nor the 250 of the distance bar
        // shows up: the count is 1 and the distance the full width of 532.
        QTest::newRow("none selected") << -1 << 1 << 532.0;
        QTest::newRow("0 Constant Density") << 0 << 1 << fraction(250);
        QTest::newRow("1 Its Fourier Series") << 1 << 1 << fraction(250);
        // Here the distance follows from the count and not from the distance bar: 532 / 50 =
        // 10.64.
        QTest::newRow("2 Linear Density") << 2 << 50 << 532.0 / 50;
        QTest::newRow("3 Cauchy Density") << 3 << 50 << 532.0 / 50;
        QTest::newRow("4 Guitar Stops") << 4 << 24 << 532.0;  // set up with 0, then 24 stops
    }

    // The spin edit and the distance bar are set for every item; only the
    // items that use them pass them on.
    void setUpReceivesWhatTheItemUses() {
        QFETCH(int, item);
        QFETCH(int, n);
        QFETCH(double, d);
        // Index -1 is not set explicitly; that row relies on a new window having no item chosen.
        if (item >= 0) form1->RadioGroup2->setItemIndex(item);
        form1->SpinEdit3->setValue(50);
        form1->TrackBar7->setValue(250);
        form1->TrackBar1->setValue(120);
        form1->Button2->click();
        QCOMPARE(discrete::samples_count(), n);
        QCOMPARE(discrete::sample_distance(), d);
        // Unlike the count and the distance, the spread is expected to arrive on every row, even
        // with no item chosen.
        QCOMPARE(discrete::spread(), fraction(120));
        QVERIFY(windows->errors.isEmpty());
        QCOMPARE(windows->governed_state(), QString("buttons 1110 sliders 111 cursor default"));
    }

    void noItemSelectedLeavesThePictureAsItWas() {
        form1->Button2->click();
        QVERIFY2(!picture().has_bitmap(), "nothing drawn");
        // The blue pixel gives the picture something to lose: a click that cleared it or drew over
        // it would change the comparison below.
        picture().set_pixel(10, 20, kBlue);
        const auto before = pixels();
        form1->Button2->click();
        QCOMPARE(pixels(), before);
        QVERIFY(windows->errors.isEmpty());
    }

    void combItemsDrawTheDefaultComb_data() {
        QTest::addColumn<int>("item");
        // The number is an index into canvas::plot_colours, so the two items differ in the colour
        // of the same comb.
        QTest::addColumn<int>("colour");
        QTest::newRow("0 Constant Density") << 0 << 0;
        QTest::newRow("1 Its Fourier Series") << 1 << 1;
    }

    void combItemsDrawTheDefaultComb() {
        QFETCH(int, item);
        QFETCH(int, colour);
        form1->RadioGroup2->setItemIndex(item);
        form1->Button2->click();
        const canvas::Colour c = canvas::plot_colours[colour];
        QCOMPARE(picture().pixel_at(0, 0), c);
        QCOMPARE(picture().pixel_at(300, 0), c);
        // Column 150 lies midway between the two columns touched at the top, and row 104 is the
        // lowest row with ink: the loop below finds only white from 105 down.
        QCOMPARE(picture().pixel_at(150, 104), c);
        for (int x = 0; x < 532; ++x)
            for (int y = 105; y < 286; ++y)
                QCOMPARE(picture().pixel_at(x, y), canvas::kWhite);
        // The comb's colour and white together fill all 152152 pixels, so no tick or second curve
        // was drawn.
        QCOMPARE(count(c) + count(canvas::kWhite), 532 * 286);
        QVERIFY(windows->errors.isEmpty());
    }

    void stopItemsDrawTicksAloneInModeZeroAndBothCurvesInModeThree_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("ticks");
        // The count is set to 100 on every row, but the ticks that show are 100, 83 and 24; the
        // last item keeps its own 24 stops whatever the spin edit says.
        QTest::newRow("2 Linear Density") << 2 << 100;
        QTest::newRow("3 Cauchy Density") << 3 << 83;
        QTest::newRow("4 Guitar Stops") << 4 << 24;
    }

    void stopItemsDrawTicksAloneInModeZeroAndBothCurvesInModeThree() {
        QFETCH(int, item);
        QFETCH(int, ticks);
        choose(item, 100, false, false);
        form1->Button2->click();
        // Each tick is six gray pixels, so the rows expect 600, 498 and 144.
        QCOMPARE(count(kGray), ticks * 6);
        QCOMPARE(count(kGray) + count(canvas::kWhite), 532 * 286);
        QCOMPARE(gray_above_ticks(), 0);

        choose(item, 100, true, true);
        form1->Button2->click();
        QVERIFY(count(kFuchsia) > 0);
        // The sensed curve shares the ticks' gray, so a plain count of gray would pass on ticks
        // alone; only gray above the tick rows proves the curve.
        QVERIFY(gray_above_ticks() > 0);
        QVERIFY(windows->errors.isEmpty());
    }

    // Mode 3 is mode 1 with the sensed curve drawn over it in gray.
    void modeThreeDrawsTheExactCurveThenTheSensedOne() {
        choose(2, 100, true, false);
        form1->Button2->click();
        const auto exact_only = pixels();
        QVERIFY(count(kFuchsia) > 0);
        // Adds the sensed curve to the exact drawing already in the picture, using the samples
        // that the click above set up. It therefore has to run before the second click, which
        // draws the picture anew.
        discrete::plot_scaled(discrete::sensed_stop_density, 5, false, "sensed");
        const auto expected = pixels();

        choose(2, 100, true, true);
        form1->Button2->click();
        QCOMPARE(pixels(), expected);
        QVERIFY(windows->errors.isEmpty());
        QVERIFY(count(kFuchsia) > 0);
        QVERIFY(gray_above_ticks() > 0);
        int covered = 0;  // exact-curve pixels the sensed curve went over
        // Counts pixels that were fuchsia and turned gray. With none, either drawing order would
        // give the same picture and the comparison above would say nothing about order.
        for (std::size_t i = 0; i < expected.size(); ++i)
            covered += exact_only[i] == kFuchsia && expected[i] == kGray;
        QVERIFY2(covered > 0, "the curves cross, so the order shows");
    }

    // The count has no upper bound: a million stops, each computed once.
    void aMillionSamples() {
        choose(2, 1'000'000, true, false);
        form1->Button2->click();
        QVERIFY(windows->errors.isEmpty());
        QCOMPARE(discrete::samples_count(), 1'000'000);
        // A million stops share 532 columns, so their ticks merge. The six tick rows hold 3192
        // pixels, of which at least 3000 must be gray; the sensed box is off, so the gray is from
        // ticks.
        QVERIFY(count(kGray) >= 6 * 500);
        QVERIFY(count(kFuchsia) > 0);
    }

    void errorsEndTheActionAndLeaveTheWindowReady_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("cleared");  // the action cleared the picture
        // Errors come at two stages. Counts of -10 and -1000 fail the range check before the
        // picture is touched, while 0, 1 and -2000 get further and fail in a division after it was
        // cleared.
        QTest::newRow("linear, count -10") << 2 << -10 << true << "Range check error" << false;
        QTest::newRow("Cauchy, count -1000") << 3 << -1000 << true << "Range check error" << false;
        QTest::newRow("Cauchy, count 0, exact and sensed")
            << 3 << 0 << true << "Floating point division by zero" << true;
        QTest::newRow("Cauchy, count 1, sensed")
            << 3 << 1 << false << "Floating point division by zero" << true;
        QTest::newRow("Cauchy, count -2000 past the set-up")
            << 3 << -2000 << true << "Floating point division by zero" << true;
        QTest::newRow("linear, count -2000 past the set-up")
            << 2 << -2000 << true << "Floating point division by zero" << true;
    }

    void errorsEndTheActionAndLeaveTheWindowReady() {
        QFETCH(int, item);
        QFETCH(int, samples);
        QFETCH(bool, exact);
        QFETCH(QString, error);
        QFETCH(bool, cleared);
        picture().set_pixel(10, 20, kBlue);
        const auto before = pixels();
        choose(item, samples, exact, true);
        form1->Button2->click();
        // Comparing the whole list also proves that the action stopped at its first error and
        // reported it once.
        QCOMPARE(windows->errors, QStringList{error});
        QCOMPARE(windows->governed_state(), QString("buttons 1110 sliders 111 cursor default"));
        if (!cleared) {
            QCOMPARE(pixels(), before);
            return;
        }
        // Cleared, no tick, and the exact curve when it was asked for.
        QCOMPARE(count(kBlue), 0);
        QCOMPARE(count(kGray), 0);
        // The failure falls after the exact curve and before any tick or sensed curve, so fuchsia
        // is present exactly when the exact box was on. For Cauchy with count 1 that box is off
        // and the picture is all white.
        QCOMPARE(count(kFuchsia) > 0, exact);
        QCOMPARE(count(kFuchsia) + count(canvas::kWhite), 532 * 286);
    }
};

QTEST_MAIN(DiscretePageTest)
#include "discrete_page_test.moc"
