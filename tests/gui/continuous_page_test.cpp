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

namespace {

constexpr canvas::Colour kGreen = canvas::rgb(0, 128, 0);
constexpr canvas::Colour kRed = canvas::rgb(255, 0, 0);

std::vector<canvas::Colour> pixels_of(const canvas::Picture& p) {
    return {p.bits(), p.bits() + static_cast<std::size_t>(p.width()) * p.height()};
}

int count_of(const canvas::Picture& p, canvas::Colour c) {
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            n += p.pixel_at(x, y) == c;
    return n;
}

}  // namespace

class ContinuousPageTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    QStringList errors;

    canvas::Picture& picture() { return form2->Image1->picture(); }

    // The seven controls the busy/ready bracket governs, as one string.
    QString governed_state() const {
        return QStringLiteral("buttons %1%2%3%4 sliders %5%6%7")
            .arg(form1->Button2->isEnabled())
            .arg(form1->Button3->isEnabled())
            .arg(form1->Button5->isEnabled())
            .arg(form1->Button6->isEnabled())
            .arg(form1->TrackBar1->sliderVisible())
            .arg(form1->TrackBar2->sliderVisible())
            .arg(form1->TrackBar3->sliderVisible());
    }

    void show_graphics(int item) {
        form1->RadioGroup3->setItemIndex(item);
        form1->Button3->click();
    }

  private slots:
    void init() {
        continuous::reset();
        form1 = std::make_unique<TForm1>();
        form2 = std::make_unique<TForm2>(*form1);
        form1->attach_graphics(*form2);
        errors.clear();
        form1->set_error_reporter([this](const QString& text) { errors << text; });
    }

    void cleanup() {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        form2.reset();
        form1.reset();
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
        const Step steps[] = {
            {5, flow, "buttons 1010 sliders 110"},
            {4, "IHX Message Here", "buttons 1110 sliders 110"},
            {0, "IHX Message Here", "buttons 1110 sliders 111"},
            {5, flow, "buttons 1010 sliders 110"},
            {1, "IHX Message Here", "buttons 1110 sliders 111"},
            {4, "IHX Message Here", "buttons 1110 sliders 110"},
            {2, "IHX Message Here", "buttons 1110 sliders 111"},
            {5, flow, "buttons 1010 sliders 110"},
            {3, "IHX Message Here", "buttons 1110 sliders 111"},
        };
        for (const Step& s : steps) {
            QTest::mouseClick(form1->RadioGroup3->item(s.item), Qt::LeftButton);
            const QByteArray where = "item " + QByteArray::number(s.item);
            QVERIFY2(form1->RadioGroup3->ItemIndex() == s.item, where);
            QCOMPARE(form1->Label2->text(), s.label);
            QCOMPARE(governed_state(), s.state);
            QCOMPARE(form1->Label2->size(), form1->Label2->sizeHint());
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
        QCOMPARE(picture().pixel_at(0, 279), kGreen);
        QCOMPARE(governed_state(), QString("buttons 1110 sliders 111"));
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
        for (int x : {0, 265, 267, 531})
            QCOMPARE(picture().pixel_at(x, zeroRow), canvas::kBlack);
        QCOMPARE(picture().pixel_at(0, zeroRow - 1), canvas::kWhite);
    }

    void showGraphicsWithNeitherBoxOnlyClears() {
        show_graphics(3);
        QVERIFY(count_of(picture(), canvas::kBlack) > 0);
        form1->CheckBox8->setChecked(false);
        show_graphics(2);
        QCOMPARE(count_of(picture(), canvas::kWhite), 532 * 286);
    }

    // With no item and with the heat exchanger the picture keeps what it showed.
    void showGraphicsWithoutADrawingLeavesThePicture() {
        form1->Button3->click();
        QVERIFY(!picture().has_bitmap());
        show_graphics(1);
        const std::vector<canvas::Colour> step = pixels_of(picture());
        form1->RadioGroup3->setItemIndex(5);
        QVERIFY(!form1->Button3->isEnabled());
        form1->Button3Click();
        QVERIFY(pixels_of(picture()) == step);
        QCOMPARE(governed_state(), QString("buttons 1010 sliders 110"));
    }

    // Exact only, at start: the tick marks and the black curve; the spread
    // does not enter.
    void electronIgnoresTheSpread() {
        show_graphics(4);
        const std::vector<canvas::Colour> first = pixels_of(picture());
        QCOMPARE(picture().pixel_at(66, 47), canvas::kBlack);
        QCOMPARE(count_of(picture(), kGreen) + count_of(picture(), kRed), 0);
        form1->TrackBar3->setValue(250);
        form1->Button3->click();
        QVERIFY(pixels_of(picture()) == first);
        form1->CheckBox9->setChecked(true);
        form1->Button3->click();
        QVERIFY(count_of(picture(), kGreen) > 0 && count_of(picture(), kRed) > 0);
        QCOMPARE(governed_state(), QString("buttons 1110 sliders 110"));
    }
};

QTEST_MAIN(ContinuousPageTest)
#include "continuous_page_test.moc"
