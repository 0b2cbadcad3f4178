// The "Continuous" page through its handlers, on the offscreen platform.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>
#include <vector>

#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "canvas/picture.h"
#include "numerics/continuous.h"
#include "support/pictures.h"
#include "support/windows_test.h"

namespace {

// Sets the radio group, check boxes and slider of form1, presses Button3 and judges the outcome
// from the picture's pixels, from Label2 and from a one-line summary of the buttons, sliders and
// cursor. The shared state is the windows object, which cleanup drops after each test or data row,
// so choices are not carried over. Drawing order is checked by sampling a pixel where two curves
// overlap: its colour belongs to the one drawn last. fixedToStr stands apart and checks number
// formatting alone.
constexpr canvas::Colour kGreen = canvas::rgb(0, 128, 0);
constexpr canvas::Colour kRed = canvas::rgb(255, 0, 0);
}  // namespace

class ContinuousPageTest : public test_support::WindowsTest {
    Q_OBJECT

  private:
    canvas::Picture& picture() { return windows->picture(); }

    void show_graphics(int item) {
        form1->RadioGroup3->setItemIndex(item);
        // click() does nothing on a disabled button, so this helper cannot reach the handler for
        // item 5, which disables Button3.
        form1->Button3->click();
    }

  private slots:
    void cleanup() {
        // The errors are read before reset(), which lets go of the object that holds them.
        QVERIFY2(windows->errors.isEmpty(), qPrintable(windows->errors.join("; ")));
        windows.reset();
    }

    void fixedToStr_data() {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("mass flow") << 1 << 215.59 << "215.6";
        QTest::newRow("fraction rounds up to a unit") << 1 << 3.96 << "4.0";
        QTest::newRow("carry through every digit") << 3 << 9.9996 << "10.000";
        QTest::newRow("two decimals") << 2 << 3.04 << "3.04";
        QTest::newRow("leading zero of the fraction") << 2 << 7.05 << "7.05";
        QTest::newRow("negative") << 1 << -2.5 << "-2.5";
        QTest::newRow("zero") << 1 << 0.0 << "0.0";
        // 0.25 and 0.75 are exact in binary, so these are true ties: 0.25 lies midway between 0.2
        // and 0.3 and goes to the even digit 2, while 0.75 goes up to 8.
        QTest::newRow("tie down to even") << 1 << 0.25 << "0.2";
        QTest::newRow("tie up to even") << 1 << 0.75 << "0.8";
        QTest::newRow("beyond 64-bit integers") << 1 << 1e20 << "100000000000000000000.0";
    }

    void fixedToStr() {
        QFETCH(int, decimals);
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(fixed_to_str(decimals, x), text);
    }

    // Each choice runs the busy/ready bracket, so a busy state left behind
    // is cleared by the first one.
    void choosingEachItemInTurn() {
        form1->show();
        form1->PageControl1->setCurrentWidget(form1->TabSheet3);
        form1->begin_busy();
        const QString flow = "Critical Mass Flow = 215.6 kg/s";
        struct Step {
            int item;
            QString label;
            QString state;
        };
        // The order matters: item 5 is entered from the start, from 0 and from 2, and left for 4,
        // 1 and 3, so both its label and its disabled button must be undone each time. Items 4 and
        // 5 share the last slider digit 0, and going from 4 to 0 or 2 must bring it back to 1.
        const Step steps[] = {
            {5, flow, "buttons 1010 sliders 110 cursor default"},
            {4, "IHX Message Here", "buttons 1110 sliders 110 cursor default"},
            {0, "IHX Message Here", "buttons 1110 sliders 111 cursor default"},
            {5, flow, "buttons 1010 sliders 110 cursor default"},
            {1, "IHX Message Here", "buttons 1110 sliders 111 cursor default"},
            {4, "IHX Message Here", "buttons 1110 sliders 110 cursor default"},
            {2, "IHX Message Here", "buttons 1110 sliders 111 cursor default"},
            {5, flow, "buttons 1010 sliders 110 cursor default"},
            {3, "IHX Message Here", "buttons 1110 sliders 111 cursor default"},
        };
        for (const Step& s : steps) {
            QTest::mouseClick(form1->RadioGroup3->item(s.item), Qt::LeftButton);
            const QByteArray where = "item " + QByteArray::number(s.item);
            QVERIFY2(form1->RadioGroup3->ItemIndex() == s.item, where);
            QCOMPARE(form1->Label2->text(), s.label);
            QCOMPARE(windows->governed_state(), s.state);
            // The label has to be resized with every change of text; a width kept from the longer
            // or shorter text before it fails here.
            QCOMPARE(form1->Label2->size(), form1->Label2->sizeHint());
            // Override cursors form a stack, so a single unmatched push, such as one left by the
            // begin_busy above, would still show here.
            QVERIFY2(!QApplication::overrideCursor(), where);
        }
        QVERIFY2(form1->Label2->accessibleName().isEmpty(), "the label's name follows its text");
        QVERIFY2(!picture().has_bitmap(), "choosing an item draws nothing");
    }

    // Delta, both boxes: the black spike and zero line, then the green
    // sensed delta, whose tails lie over the zero line.
    void showGraphicsDrawsExactThenSensed() {
        form1->CheckBox9->setChecked(true);
        show_graphics(0);
        QCOMPARE(picture().pixel_at(266, 100), canvas::kBlack);
        QCOMPARE(picture().pixel_at(266, 6), kGreen);
        // Row 279 is the zero line, which is black when the exact curve stands alone. Green here
        // means the sensed curve came second; the other order would leave black.
        QCOMPARE(picture().pixel_at(0, 279), kGreen);
        QCOMPARE(windows->governed_state(), QString("buttons 1110 sliders 111 cursor default"));
    }

    void showGraphicsReadsTheSpread_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("zeroRow");
        QTest::newRow("1") << 1 << 285;
        QTest::newRow("50") << 50 << 279;
        QTest::newRow("250") << 250 << 258;
    }

    void showGraphicsReadsTheSpread() {
        QFETCH(int, position);
        QFETCH(int, zeroRow);
        form1->TrackBar3->setValue(position);
        show_graphics(0);
        // Columns 265 and 267 flank the spike at 266, and 0 and 531 are the picture's edges, so
        // the line must run the full width.
        for (int x : {0, 265, 267, 531})
            QCOMPARE(picture().pixel_at(x, zeroRow), canvas::kBlack);
        QCOMPARE(picture().pixel_at(0, zeroRow - 1), canvas::kWhite);
    }

    void showGraphicsWithNeitherBoxOnlyClears() {
        show_graphics(3);
        // There must be ink first, or the all-white count below would not show that the second
        // click cleared anything.
        QVERIFY(test_support::count_of(picture(), canvas::kBlack) > 0);
        // Clearing this one box is enough, since CheckBox9 starts unchecked.
        form1->CheckBox8->setChecked(false);
        show_graphics(2);
        QCOMPARE(test_support::count_of(picture(), canvas::kWhite), 532 * 286);
    }

    // With no item and with the heat exchanger the picture keeps what it showed.
    void showGraphicsWithoutADrawingLeavesThePicture() {
        form1->Button3->click();
        QVERIFY(!picture().has_bitmap());
        show_graphics(1);
        const std::vector<canvas::Colour> step = test_support::pixels_of(picture());
        form1->RadioGroup3->setItemIndex(5);
        QVERIFY(!form1->Button3->isEnabled());
        // The handler is called directly because the disabled button would swallow a click; this
        // way the handler's own treatment of item 5 is tested.
        form1->Button3Click();
        QVERIFY(test_support::pixels_of(picture()) == step);
        QCOMPARE(windows->governed_state(), QString("buttons 1010 sliders 110 cursor default"));
    }

    // Exact only, at start: the tick marks and the black curve; the spread
    // does not enter.
    void electronIgnoresTheSpread() {
        show_graphics(4);
        const std::vector<canvas::Colour> first = test_support::pixels_of(picture());
        QCOMPARE(picture().pixel_at(66, 47), canvas::kBlack);
        QCOMPARE(
            test_support::count_of(picture(), kGreen) + test_support::count_of(picture(), kRed), 0);
        form1->TrackBar3->setValue(250);
        form1->Button3->click();
        QVERIFY(test_support::pixels_of(picture()) == first);
        form1->CheckBox9->setChecked(true);
        form1->Button3->click();
        // Green and red come only with the sensed box, which shows that the zero count above was
        // due to the box being off.
        QVERIFY(test_support::count_of(picture(), kGreen) > 0 &&
                test_support::count_of(picture(), kRed) > 0);
        QCOMPARE(windows->governed_state(), QString("buttons 1110 sliders 110 cursor default"));
    }
};

QTEST_MAIN(ContinuousPageTest)
#include "continuous_page_test.moc"
