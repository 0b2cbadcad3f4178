// The main window and the graphics window on the offscreen platform.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "app/window_placement.h"
#include "canvas/picture.h"
#include "numerics/montecarlo.h"
#include "numerics/parallel.h"
#include "numerics/testing.h"
#include "support/pictures.h"
#include "support/windows_test.h"

namespace {

// Asks Qt's accessibility layer for the name a screen reader would get, not the widget's own
// accessibleName property, so names taken from a text or a label count too. A widget without an
// accessibility interface gives an empty string, which then fails the caller's comparison.
QString accessible_name(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

}  // namespace

// Qt Test runs every private slot as a test of its own; a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The members form1, form2 and windows
// come from the WindowsTest base. Form1 and form2 are plain pointers beside windows, so a test
// that replaces a window must also renew the pointer.
class MainWindowTest : public test_support::WindowsTest {
    Q_OBJECT

  private:
    // Searches all descendants of form1 by object name. A missing name ends the whole run through
    // qFatal, so callers may use the result without a null check.
    QWidget* control(const QString& name) {
        auto* w = form1->findChild<QWidget*>(name);
        if (!w) qFatal("no control %s", qPrintable(name));
        return w;
    }

  private slots:
    // Every control says in one line what it does, to the mouse and to a
    // screen reader alike.
    void everyControlIsExplained() {
        // The pattern is anchored at both ends and needs a number, so labels, tab pages and
        // unnamed inner widgets are left out.
        static const QRegularExpression spec_name(
            "^(Button|CheckBox|GroupBox|TrackBar|SpinEdit|RadioGroup)[0-9]+$");
        int explained = 0;
        for (const QWidget* control : form1->findChildren<QWidget*>(spec_name)) {
            const QString tip = control->toolTip();
            QVERIFY2(!tip.isEmpty() && !tip.contains('\n'), qPrintable(control->objectName()));
            QCOMPARE(control->accessibleDescription(), tip);
            ++explained;
        }
        // Without the count the loop would pass when the pattern matched nothing. The 26 are the
        // same controls that controls_data() lists, so a control added to the window changes both
        // places.
        QCOMPARE(explained, 26);
        // The pages on their tabs.
        QVERIFY(!form1->PageControl1->accessibleDescription().isEmpty());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!form1->PageControl1->tabToolTip(i).isEmpty());
            QCOMPARE(form1->PageControl1->widget(i)->accessibleDescription(),
                     form1->PageControl1->tabToolTip(i));
        }
    }

    // F1 on either window opens the help, which names every shortcut the
    // windows offer.
    void f1OpensTheHelpOnEitherWindow() {
        // The casts give both pointers the one type that a braced list in a range-for needs.
        for (QWidget* window : {static_cast<QWidget*>(form1), static_cast<QWidget*>(form2)}) {
            window->show();
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_F1);
            // The help is looked up under form1 for both windows, so F1 on the graphics window
            // must also lead to a help window that form1 owns.
            auto* help = form1->findChild<QTextBrowser*>("HelpWindow");
            QVERIFY(help && help->isVisible());
            QCOMPARE(help->windowTitle(), QString("Kernova Help"));
            const QString text = help->toPlainText();
            for (const char* page : {"Discrete", "Monte Carlo", "Continuous"})
                QVERIFY2(text.contains(page), page);
            // The shortcuts are read from form2's actions rather than listed here, so a new
            // shortcut fails this test until the help text names it exactly as
            // QKeySequence::toString() writes it.
            for (const QAction* action : form2->actions())
                if (!action->shortcut().isEmpty())
                    QVERIFY2(text.contains(action->shortcut().toString()),
                             qPrintable(action->shortcut().toString()));
            // Closing the help again matters for the second pass: were it still visible, F1 on the
            // other window could do nothing and the check would still pass.
            QTest::keyClick(help, Qt::Key_Escape);
            QVERIFY(!help->isVisible());
        }
    }

    // Each window with a title bar's room above it: on every screen large
    // enough, whole and apart; on one too small, as close to that as it gets.
    void windowsOpenWhereBothAreWhole_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<int>("overlap");  // rows the two frames share
        QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << "stacked" << 0;
        QTest::newRow("1280 x 800 below a panel") << QRect(0, 28, 1280, 772) << "stacked" << 0;
        QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << "stacked" << 0;
        // Stacked, the frames need 184 + 286 rows plus two title bars. At 32 rows a title bar that
        // makes 534, more than the 500 here, while side by side they need 487 + 532 = 1019 columns
        // of 1366.
        QTest::newRow("a second screen, wide and low")
            << QRect(1920, 0, 1366, 500) << "side by side" << 0;
        // Neither arrangement fits: 1019 columns exceed 640, and with title bars of 32 rows the
        // 534 rows exceed 480 by 54, which is the overlap expected when the pair spans the full
        // height.
        QTest::newRow("640 x 480") << QRect(0, 0, 640, 480) << "stacked" << 54;
    }

    void windowsOpenWhereBothAreWhole() {
        QFETCH(QRect, available);
        QFETCH(QString, arrangement);
        QFETCH(int, overlap);
        const QSize main(487, 184), graphics(532, 286);
        const StartPlaces places = start_places(available, main, graphics);
        // The places are the top-left corners of the frames, title bar included, so the title
        // bar's room is added to the height only. The corners must be on the screen even where the
        // windows cannot be whole, so that the title bars can be reached.
        const QRect main_frame(places.main, main + QSize(0, title_bar_room));
        const QRect graphics_frame(places.graphics, graphics + QSize(0, title_bar_room));
        QVERIFY(available.contains(main_frame.topLeft()));
        QVERIFY(available.contains(graphics_frame.topLeft()));
        // Frames that don't meet intersect in a null QRect, whose height is 0, so the same
        // comparison serves both the stacked and the side by side rows.
        QCOMPARE(main_frame.intersected(graphics_frame).height(), overlap);
        QCOMPARE(graphics_frame.top() > main_frame.top() ? QString("stacked") : "side by side",
                 arrangement);
        // An overlapping pair can't be whole, so the remaining checks apply only to screens that
        // hold both.
        if (overlap > 0) return;
        QVERIFY(available.contains(main_frame) && available.contains(graphics_frame));
        // The pair is centred.
        const QRect pair = main_frame.united(graphics_frame);
        // QRect::center() rounds to whole pixels, so an odd leftover may put the two centres one
        // pixel apart.
        QVERIFY(std::abs(pair.center().x() - available.center().x()) <= 1);
        QVERIFY(std::abs(pair.center().y() - available.center().y()) <= 1);
    }

    // The Figure opens clear of the main window, which stays on top, and
    // whole: to its side or below it, as large as it was left where the room
    // allows; where no room beside holds it, as little covered as any place
    // on the screen leaves it (every place tried).
    void figureOpensBesideTheMainWindow_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("main");  // the main window's own top-left corner
        QTest::addColumn<QString>("side");
        QTest::addColumn<QSize>("size");
        // With its client area here, the main window's frame touches the top-left corner of a
        // screen that starts at 0,0.
        const QPoint corner(frame_edge_room, title_bar_room);
        QTest::newRow("1280 x 800, from the start")
            << QRect(0, 0, 1280, 800) << corner << "below" << QSize(960, 536);
        // The sizes follow from a frame of 8 pixels at the sides and bottom and 32 at the top. The
        // main frame ends at 133 + 184 + 8 = 325, leaving 475 rows of 800; less the Figure's own
        // 40 for its frame, 435 remain.
        QTest::newRow("1280 x 800, after the Picture")
            << QRect(0, 0, 1280, 800) << QPoint(397, 133) << "below" << QSize(960, 435);
        QTest::newRow("1024 x 600, from the start")
            << QRect(0, 0, 1024, 600) << corner << "below" << QSize(960, 336);
        QTest::newRow("1024 x 600, main window at the top right")
            << QRect(0, 0, 1024, 600) << QPoint(529, 32) << "below" << QSize(960, 336);
        // Above the main window 220 - 32 = 188 rows are free, and below it 600 - 412 = 188; less
        // 40 for the frame, both leave 148, under the 200 passed to figure_place. To the right,
        // 1024 - 503 - 16 = 505 columns remain, with 600 - 40 = 560 rows.
        QTest::newRow("1024 x 600, main window at the middle left")
            << QRect(0, 0, 1024, 600) << QPoint(8, 220) << "right" << QSize(505, 560);
        QTest::newRow("1920 x 1080, as large as it was left")
            << QRect(0, 0, 1920, 1080) << corner << "below" << QSize(960, 600);
        // Both sides have room here: below would give 960 x 504, to the right 847 x 600. The right
        // one has the larger area and is expected. The offset of 1920 also shows that places are
        // counted from the screen's own corner.
        QTest::newRow("a second screen")
            << QRect(1920, 0, 1366, 768) << QPoint(1920, 0) + corner << "right" << QSize(847, 600);
        // The strips around the main window are too narrow on every side, so the Figure is
        // expected to take the whole screen less its frame: 640 - 16 by 480 - 40.
        QTest::newRow("640 x 480, no room beside")
            << QRect(0, 0, 640, 480) << QPoint(76, 160) << "covered" << QSize(624, 440);
    }

    void figureOpensBesideTheMainWindow() {
        QFETCH(QRect, available);
        QFETCH(QPoint, main);
        QFETCH(QString, side);
        QFETCH(QSize, size);
        // Here the position is that of the client area, unlike in the start_places test, so the
        // frame is added around it on all sides before anything is compared.
        const QRect main_frame = QRect(main, QSize(487, 184)).marginsAdded(frame_room);
        // The sizes are the one the Figure was left at, 960 x 600, and a lower bound of 320 x 200.
        // Each expected size in the table lies between the two.
        const QRect place =
            figure_place(available, main_frame, {960, 600}, {320, 200}, available.center());
        const QRect frame = place.marginsAdded(frame_room);
        QCOMPARE(place.size(), size);
        QVERIFY2(available.contains(frame), qPrintable(QString("%1,%2 %3x%4")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())));
        const QRect covered = frame.intersected(main_frame);
        if (side != "covered") {
            QVERIFY(covered.isEmpty());
            // Below is tested before right, so a frame that is both lower and further right counts
            // as below. Left and above both come out as elsewhere, which no row expects.
            QCOMPARE(frame.top() > main_frame.bottom()   ? QString("below")
                     : frame.left() > main_frame.right() ? QString("right")
                                                         : QString("elsewhere"),
                     side);
            return;
        }
        long long least = -1;
        // QRect::right() and bottom() are the last pixel inside, hence the + 1. In the 640 x 480
        // row the frame is as large as the screen, so 0,0 is the only place tried; without the + 1
        // there would be none and least would stay -1.
        for (int x = available.left(); x + frame.width() <= available.right() + 1; ++x)
            for (int y = available.top(); y + frame.height() <= available.bottom() + 1; ++y) {
                const QRect other = QRect(QPoint(x, y), frame.size()).intersected(main_frame);
                const long long area = other.isEmpty() ? 0 : 1LL * other.width() * other.height();
                if (least < 0 || area < least) least = area;
            }
        QCOMPARE(1LL * covered.width() * covered.height(), least);
        // Confirms that the row deserves its name: were there a place that left the main window
        // uncovered, the least area would be 0.
        QVERIFY(least > 0);
    }

    // The sizes checked here are the ones the two placement tests above use as plain numbers, so a
    // redesign of either window must change them there too.
    void bothWindowsAsDesigned() {
        QCOMPARE(form1->windowTitle(), QString("Kernova"));
        QCOMPARE(form1->size(), QSize(487, 184));
        QVERIFY(form1->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(form1->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form2->windowTitle(), QString("Graphics Form"));
        QCOMPARE(form2->size(), QSize(532, 286));
        QCOMPARE(form2->Image1->geometry(), QRect(0, 0, 532, 286));
        QCOMPARE(form2->graphics_width, 532);
        QVERIFY(!form1->geometry().intersects(form2->geometry()));
    }

    // The state before any action. In the governed state the last button digit goes with Button6:
    // it is 0 here because there is no run to display yet, and becomes 1 after a Monte Carlo run.
    void startState() {
        QCOMPARE(form1->PageControl1->currentWidget(), form1->TabSheet2);
        QCOMPARE(windows->governed_state(), QString("buttons 1110 sliders 111 cursor default"));
        QVERIFY(form1->TrackBar7->sliderVisible());
        // The entries are counted from 1. Entry 6 alone is expected to be off; entry 0 isn't
        // checked.
        for (int entry = 1; entry <= 20; ++entry)
            QCOMPARE(form1->ui_flags[entry], entry != 6);
        QCOMPARE(form1->RadioGroup1->ItemIndex(), 0);
        // An index of -1 means that no item is chosen. The first page thus starts with all its
        // controls enabled; only a choice in RadioGroup2 disables some of them, as
        // radioGroup2Rules() shows.
        QCOMPARE(form1->RadioGroup2->ItemIndex(), -1);
        QCOMPARE(form1->RadioGroup3->ItemIndex(), -1);
        QVERIFY(form1->CheckBox6->isChecked() && !form1->CheckBox7->isChecked());
        QVERIFY(form1->CheckBox8->isChecked() && !form1->CheckBox9->isChecked());
        QVERIFY(form1->CheckBox1->isChecked());
        for (QCheckBox* box :
             {form1->CheckBox2, form1->CheckBox3, form1->CheckBox4, form1->CheckBox5})
            QVERIFY(!box->isChecked());
        for (QWidget* w : form1->TabSheet1->findChildren<QWidget*>())
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        QCOMPARE(form1->SpinEdit3->colour(), SpinEdit::Colour::Window);
        QCOMPARE(form1->Label2->text(), QString("IHX Message Here "));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY2(!form2->Image1->picture().has_bitmap(), "nothing drawn before the first action");
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("accessibleName");
        // The name is used twice, as the row's title in the test output and as the key that
        // controls() looks up.
        const auto row = [](const char* name, const char* parent, QRect g, const char* text) {
            QTest::newRow(name) << name << parent << g << text;
        };
        row("Button1", "Form1", {432, 0, 19, 17}, "__");
        row("Button2", "TabSheet1", {8, 8, 89, 25}, "Show Graphics");
        row("GroupBox2", "TabSheet1", {24, 40, 65, 89}, " Function ");
        row("CheckBox6", "GroupBox2", {8, 24, 97, 17}, "Exact");
        row("CheckBox7", "GroupBox2", {8, 48, 97, 17}, "Sense");
        // A track bar or spin edit has no text of its own, so its expected name is the text of the
        // label beside it, here Label3, trailing space included. Changing a label in labels_data()
        // therefore means changing the name here too.
        row("TrackBar1", "TabSheet1", {248, 96, 185, 33}, "Fuzzyness (spread) : ");
        row("TrackBar7", "TabSheet1", {248, 48, 185, 33}, "Samples Distance : ");
        row("SpinEdit3", "TabSheet1", {368, 8, 57, 22}, "Number of samples : ");
        row("RadioGroup2", "TabSheet1", {112, 8, 129, 121}, " Sensing of :  ");
        row("Button5", "TabSheet2", {8, 8, 121, 25}, "Monte Carlo Method");
        row("GroupBox1", "TabSheet2", {168, 40, 161, 105}, " Derived Functions ");
        row("CheckBox1", "GroupBox1", {8, 16, 145, 17}, "Density Distribution D(x)");
        row("CheckBox2", "GroupBox1", {8, 32, 145, 17}, "Running Mean [mu(x) - x]");
        row("CheckBox3", "GroupBox1", {8, 48, 145, 17}, "Running Spread s^2(x)");
        row("CheckBox4", "GroupBox1", {8, 64, 137, 17}, "First Derivative D'(x)");
        row("CheckBox5", "GroupBox1", {8, 80, 145, 17}, "Second Derivative D''(x)");
        row("Button6", "TabSheet2", {16, 112, 145, 25}, "Display Derived Functions : ");
        row("RadioGroup1", "TabSheet2", {8, 40, 153, 57}, " Monte Carlo Test Function ");
        row("TrackBar2", "TabSheet2", {256, 8, 153, 25}, "Fuzzyness (spread) : ");
        row("SpinEdit2", "TabSheet2", {344, 72, 57, 22}, "# samples : ");
        row("GroupBox3", "TabSheet3", {24, 48, 65, 81}, " Function ");
        row("CheckBox8", "GroupBox3", {8, 24, 97, 17}, "Exact");
        row("CheckBox9", "GroupBox3", {8, 48, 97, 17}, "Sense");
        row("TrackBar3", "TabSheet3", {264, 48, 161, 25}, "Fuzzyness (spread) : ");
        row("RadioGroup3", "TabSheet3", {120, 8, 137, 129}, " Sensing of : ");
        row("Button3", "TabSheet3", {8, 8, 97, 25}, "Show Graphics ");
    }

    // Geometry is relative to the parent, so the parent's name is checked first: the same
    // rectangle on another page or in another group box would be a different place.
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, accessibleName);
        QWidget* w = control(name);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(accessible_name(w), accessibleName);
    }

    void labels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label10") << "Label10"
                                 << "TabSheet1" << QPoint(256, 8) << "Number of samples : ";
        QTest::newRow("Label8") << "Label8"
                                << "TabSheet1" << QPoint(256, 32) << "Samples Distance : ";
        QTest::newRow("Label3") << "Label3"
                                << "TabSheet1" << QPoint(256, 80) << "Fuzzyness (spread) : ";
        QTest::newRow("Label4") << "Label4"
                                << "TabSheet2" << QPoint(160, 16) << "Fuzzyness (spread) : ";
        QTest::newRow("Label9") << "Label9"
                                << "TabSheet2" << QPoint(344, 56) << "# samples : ";
        QTest::newRow("Label5") << "Label5"
                                << "TabSheet3" << QPoint(272, 32) << "Fuzzyness (spread) : ";
        QTest::newRow("Label1") << "Label1"
                                << "TabSheet3" << QPoint(264, 96) << ":singularities ";
        QTest::newRow("Label2") << "Label2"
                                << "TabSheet3" << QPoint(264, 120) << "IHX Message Here ";
    }

    void labels() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QPoint, position);
        QFETCH(QString, text);
        auto* l = qobject_cast<QLabel*>(control(name));
        QVERIFY(l);
        QCOMPARE(l->parentWidget()->objectName(), parent);
        QCOMPARE(l->pos(), position);
        QCOMPARE(l->text(), text);
        // An explicit accessible name would hide later changes of the text. Left empty, it lets
        // the interface fall back to the label's text, which the change below proves.
        QVERIFY2(l->accessibleName().isEmpty(), "a label's name must follow its text");
        l->setText("changed");
        QCOMPARE(accessible_name(l), QString("changed"));
    }

    void itemsAndPages() {
        QStringList pages;
        for (int i = 0; i < form1->PageControl1->count(); ++i)
            pages << form1->PageControl1->tabText(i);
        QCOMPARE(pages, QStringList({"Discrete", "Monte Carlo", "Continuous"}));
        // Reads items until item() returns null instead of assuming a number, so the comparisons
        // below also catch a missing, surplus or reordered item.
        const auto items = [](RadioGroup* g) {
            QStringList texts;
            for (int i = 0; g->item(i); ++i)
                texts << g->item(i)->text();
            return texts;
        };
        QCOMPARE(items(form1->RadioGroup1), QStringList({"Two peaks", "More peaks"}));
        QCOMPARE(items(form1->RadioGroup2),
                 QStringList({"Constant Density", "Its Fourier Series", "Linear Density",
                              "Cauchy Density", "Guitar Stops "}));
        QCOMPARE(items(form1->RadioGroup3),
                 QStringList({"Delta Function", "Heaviside Function", "Broken Straight Line",
                              "Differentiable Function", "(Bopp) Electron", "Heat eXchanger "}));
    }

    void trackBarsAndSpinEdits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("step");
        QTest::newRow("TrackBar1") << "TrackBar1" << 1 << 300 << 100 << 1;
        QTest::newRow("TrackBar7") << "TrackBar7" << 1 << 500 << 300 << 1;
        QTest::newRow("TrackBar2") << "TrackBar2" << 1 << 100 << 10 << 1;
        QTest::newRow("TrackBar3") << "TrackBar3" << 1 << 250 << 50 << 10;
        QTest::newRow("SpinEdit2") << "SpinEdit2" << 100 << 10000 << 1000 << 100;
        // The full int range lets this count go below zero. Other tests depend on that: one steps
        // it down to -20, another asks for -1 stops to provoke a range error.
        QTest::newRow("SpinEdit3") << "SpinEdit3" << INT_MIN << INT_MAX << 100 << 10;
    }

    void trackBarsAndSpinEdits() {
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(int, step);
        // The type of the control decides which properties are compared. The page step of 2 is the
        // same for every track bar and so isn't a column of the table.
        if (auto* t = qobject_cast<TrackBar*>(control(name))) {
            QCOMPARE(QList<int>(
                         {t->minimum(), t->maximum(), t->value(), t->singleStep(), t->pageStep()}),
                     QList<int>({minimum, maximum, value, step, 2}));
            QCOMPARE(t->orientation(), Qt::Horizontal);
            QCOMPARE(t->tickPosition(), QSlider::NoTicks);
        } else {
            auto* s = qobject_cast<SpinEdit*>(control(name));
            QVERIFY(s);
            QCOMPARE(QList<int>({s->minimum(), s->maximum(), s->value(), s->singleStep()}),
                     QList<int>({minimum, maximum, value, step}));
        }
    }

    void spinEditsChangeOnlyThroughTheirArrows() {
        SpinEdit* s2 = form1->SpinEdit2;
        s2->setValue(100);
        s2->stepDown();
        QCOMPARE(s2->value(), 100);
        s2->setValue(10000);
        s2->stepUp();
        QCOMPARE(s2->value(), 10000);

        SpinEdit* s3 = form1->SpinEdit3;
        // Twelve steps of 10 from the starting 100 give 100 - 120 = -20, which passes zero without
        // stopping.
        for (int i = 0; i < 12; ++i)
            s3->stepDown();
        QCOMPARE(s3->value(), -20);
        // Typing, deleting and paging must leave the value alone, while the Up key counts as the
        // arrow and adds one step, from -20 to -10.
        QTest::keyClicks(s3, "7");
        QTest::keyClick(s3, Qt::Key_Backspace);
        QTest::keyClick(s3, Qt::Key_PageUp);
        QCOMPARE(s3->value(), -20);
        QTest::keyClick(s3, Qt::Key_Up);
        QCOMPARE(s3->value(), -10);
    }

    void radioGroup2Rules_data() {
        QTest::addColumn<int>("item");
        // Digits stand for true and false. In "exact 11" the box is enabled and checked; in
        // "distance 11" the track bar is enabled and its slider visible. The word after the spin
        // digit is the edit's background colour.
        QTest::addColumn<QString>("expected");  // Exact enabled/checked, Sense, spin, distance
        QTest::newRow("0 Constant Density") << 0 << "exact 00 sense 1 spin 0 BtnFace distance 11";
        QTest::newRow("1 Its Fourier Series") << 1 << "exact 00 sense 1 spin 0 BtnFace distance 11";
        QTest::newRow("2 Linear Density") << 2 << "exact 11 sense 0 spin 1 Window distance 00";
        QTest::newRow("3 Cauchy Density") << 3 << "exact 11 sense 0 spin 1 Window distance 00";
        QTest::newRow("4 Guitar Stops") << 4 << "exact 11 sense 0 spin 0 BtnFace distance 00";
    }

    void radioGroup2Rules() {
        QFETCH(int, item);
        QFETCH(QString, expected);
        // From every other item first, so each row shows the full reset.
        for (int from = 0; from < 5; ++from) {
            if (from == item) continue;
            form1->RadioGroup2->setItemIndex(from);
            // Spoils Sense before the switch, so that a correct value can't simply be left over
            // from an item with the same rule. From item 1 to item 0, Sense goes from 1 to 0 here,
            // and only the reset brings it back to the expected 1.
            form1->CheckBox7->setChecked(!form1->CheckBox7->isChecked());
            form1->RadioGroup2->setItemIndex(item);
            const QString state =
                QStringLiteral("exact %1%2 sense %3 spin %4 %5 distance %6%7")
                    .arg(form1->CheckBox6->isEnabled())
                    .arg(form1->CheckBox6->isChecked())
                    .arg(form1->CheckBox7->isChecked())
                    .arg(form1->SpinEdit3->isEnabled())
                    .arg(form1->SpinEdit3->colour() == SpinEdit::Colour::Window ? "Window"
                                                                                : "BtnFace")
                    .arg(form1->TrackBar7->isEnabled())
                    .arg(form1->TrackBar7->sliderVisible());
            QCOMPARE(state, expected);
            QVERIFY(form1->CheckBox7->isEnabled());
        }
        // The choice of an item acts on the controls of its own page; the buttons and sliders that
        // an action governs must stay as at the start.
        QCOMPARE(windows->governed_state(), QString("buttons 1110 sliders 111 cursor default"));
        QVERIFY(form1->TrackBar1->isEnabled());
    }

    void choosingADiscreteItemResetsTheCheckBoxes() {
        form1->show();
        // The same rules as above, but through real mouse clicks, which need the window shown.
        // Both boxes are first set against the rule for item 3, so the last two checks can pass
        // only if the click resets them.
        QTest::mouseClick(form1->RadioGroup2->item(2), Qt::LeftButton);
        QCOMPARE(form1->RadioGroup2->ItemIndex(), 2);
        QTest::mouseClick(form1->CheckBox6, Qt::LeftButton, {}, QPoint(8, 8));  // on its box
        QVERIFY(!form1->CheckBox6->isChecked());
        form1->CheckBox7->setChecked(true);
        QTest::mouseClick(form1->RadioGroup2->item(3), Qt::LeftButton);
        QVERIFY(form1->CheckBox6->isChecked());
        QVERIFY(!form1->CheckBox7->isChecked());
    }

    // Button6 shows results of the last run, so it is enabled only while that run still matches
    // the settings: a new test function or sample count disables it until Button5 runs again,
    // whereas the spread may change freely.
    void displayDerivedFunctionsFollowsTheRuns() {
        form1->Button5->click();
        QVERIFY(form1->Button6->isEnabled());
        form1->TrackBar2->setValue(40);
        QVERIFY2(form1->Button6->isEnabled(), "moving the spread keeps it");
        form1->RadioGroup1->setItemIndex(1);
        QVERIFY(!form1->Button6->isEnabled());
        form1->Button5->click();
        QVERIFY(form1->Button6->isEnabled());
        form1->SpinEdit2->stepUp();
        QVERIFY(!form1->Button6->isEnabled());
        QCOMPARE(windows->governed_state(), QString("buttons 1110 sliders 111 cursor default"));
    }

    void monteCarloMethodDrawsTheFirstRun() {
        form1->Button5->click();
        const canvas::Picture& picture = form2->Image1->picture();
        // Single pixels can be compared because the first run draws the same samples each time; a
        // change to the generator or to the order in which samples are taken would move them.
        QCOMPARE(picture.pixel_at(0, 276), canvas::rgb(0, 128, 0));
        QCOMPARE(picture.pixel_at(44, 150), canvas::rgb(255, 0, 0));
        QCOMPARE(picture.pixel_at(0, 246), canvas::kBlack);
        // The store holds one entry more than the count chosen in SpinEdit2, here 1000 + 1.
        QCOMPARE(montecarlo::sample_store().size(), std::size_t{1001});
        QVERIFY(windows->errors.isEmpty());
    }

    void actionsRunInsideTheBusyBracket() {
        QString during;
        bool hourglass = false;
        // The state has to be sampled inside the action, since run_action() has put everything
        // back by the time it returns. The cursor is tested for null first, as overrideCursor()
        // returns null when none is set.
        form1->run_action(ActionKind::reading, [&] {
            during = windows->governed_state();
            hourglass = QApplication::overrideCursor() &&
                        QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        QCOMPARE(during, QString("buttons 0000 sliders 000 cursor busy"));
        QVERIFY(hourglass);
        QCOMPARE(windows->governed_state(), QString("buttons 1110 sliders 111 cursor default"));
        QVERIFY(!QApplication::overrideCursor());
    }

    // Every way an action can fail, through the real handlers: the window is
    // ready again, with the normal cursor, by the time the text is shown; a
    // step refused before it drew leaves the picture as it was.
    void aFailedActionEndsWithItsTextAndTheWindowReady_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ready");  // the governed controls afterwards
        QTest::addColumn<bool>("drawsFirst");
        // After a run, which the test makes first, a display is possible.
        const QString ready = "buttons 1111 sliders 111 cursor default";
        // The message of a system_error differs between platforms, so the expected text is taken
        // from the same error code that the failing thread starter throws in step 5.
        const std::system_error no_thread(
            std::make_error_code(std::errc::resource_unavailable_try_again));
        QTest::newRow("a sensed density without stops")
            << 0 << "Floating point division by zero" << ready << true;
        QTest::newRow("a Fourier table of negative length")
            << 1 << "Range check error" << ready << false;
        QTest::newRow("a column without weight")
            << 2 << "Invalid floating point operation" << ready << true;
        QTest::newRow("stops beyond the memory budget") << 3 << "Out of memory" << ready << false;
        // Changing the count disables Button6, and the run that would enable it again fails, so
        // its digit ends at 0, unlike in the other rows.
        QTest::newRow("samples beyond the memory budget")  // a new count needs a new run
            << 4 << "Out of memory"
            << "buttons 1110 sliders 111 cursor default" << false;
        QTest::newRow("a worker thread that cannot start")
            << 5 << QString::fromLocal8Bit(no_thread.what()) << ready << true;
        QTest::newRow("any other exception") << 6 << "disk on fire" << ready << false;
    }

    void aFailedActionEndsWithItsTextAndTheWindowReady() {
        QFETCH(int, step);
        QFETCH(QString, text);
        QFETCH(QString, ready);
        QFETCH(bool, drawsFirst);
        // The budget and the workers are shared by the whole process. A destructor puts them back
        // on every way out, including the early returns inside QCOMPARE and QSKIP, so that later
        // tests aren't affected.
        struct Restore {
            ~Restore() {
                numerics::set_memory_budget(0);
                numerics::restart_workers(nullptr);
            }
        } restore;
        QString shown_over;
        // Replaces the reporter to note the governed state at the very moment the text is shown;
        // checking only afterwards would miss a window that became ready too late. It holds a
        // reference to a local variable, so it must not be called after this test returns.
        form1->set_error_reporter([&](const QString& error) {
            windows->errors << error;
            shown_over = windows->governed_state();
        });
        form1->Button5->click();  // something on the picture to keep
        const std::vector<canvas::Colour> before = test_support::pixels_of(windows->picture());
        // The order matters: choosing an item clears Sense for items 2 and 3, so the box is
        // checked only after the choice and just before the click that draws.
        const auto stops = [this](int item, int count) {
            form1->RadioGroup2->setItemIndex(item);
            form1->SpinEdit3->setValue(count);
            form1->CheckBox7->setChecked(true);
            form1->Button2->click();
        };
        switch (step) {
            case 0:
                stops(3, 1);  // Cauchy: only the two far sentinels
                break;
            case 1:
                stops(2, -1);
                break;
            case 2:  // the first 100-sample run leaves a wide gap at spread 1
                // The reset makes the next run the first again, so its samples, and the gap among
                // them, are known. The errors are cleared before the last click so that only the
                // display's own failure is compared.
                montecarlo::reset();
                form1->SpinEdit2->setValue(100);
                form1->TrackBar2->setValue(1);
                form1->Button5->click();
                form1->CheckBox2->setChecked(true);
                windows->errors.clear();
                form1->Button6->click();
                break;
            case 3:
                // The budget is lowered only now, because the opening run above has to succeed.
                numerics::set_memory_budget(1 << 20);
                stops(2, 1'000'000);
                break;
            case 4:
                numerics::set_memory_budget(100'000);
                form1->SpinEdit2->setValue(10'000);
                form1->Button5->click();
                break;
            case 5:
                // Without worker threads the failing starter below would never be called and no
                // error could arise.
                if (numerics::worker_threads() == 0) QSKIP("one core: no worker to start");
                numerics::restart_workers([](std::function<void()>) -> std::thread {
                    throw std::system_error(
                        std::make_error_code(std::errc::resource_unavailable_try_again));
                });
                form1->RadioGroup2->setItemIndex(0);
                form1->Button2->click();
                break;
            case 6:
                form1->run_action(ActionKind::reading,
                                  [] { throw std::runtime_error("disk on fire"); });
                break;
        }
        QCOMPARE(windows->errors, QStringList({text}));
        QCOMPARE(shown_over, ready);
        QCOMPARE(windows->governed_state(), ready);
        // Steps marked as drawing first may leave part of a picture, so only the others are
        // compared pixel by pixel with the picture before.
        if (!drawsFirst) QVERIFY(test_support::pixels_of(windows->picture()) == before);
    }

    // The modules keep their targets only while the pictures live: after the
    // graphics window is made anew, the display of the last run finds its
    // picture gone and draws nothing (AddressSanitizer watches the rest).
    void aRecreatedGraphicsWindowIsNotDrawnOnThroughItsPredecessor() {
        form1->Button5->click();
        // The new window is built before the assignment destroys the old one. After that the
        // test's own pointer is stale and form1 still has to be told of the new window, so both
        // lines below must come before the next click.
        windows->form2 = std::make_unique<TForm2>(*form1);
        form2 = windows->form2.get();
        form1->attach_graphics(*form2);
        form1->Button6->click();
        const canvas::Picture& picture = windows->picture();
        // Every one of the 532 x 286 pixels is white, so nothing was drawn. Button6 stays enabled
        // all the same, because the run itself is still valid.
        QCOMPARE(test_support::count_of(picture, canvas::kWhite), 532 * 286);
        QVERIFY(picture.curves().empty());
        QCOMPARE(windows->errors, QStringList());
        QCOMPARE(windows->governed_state(), QString("buttons 1111 sliders 111 cursor default"));
    }

    void graphicsWindowRefusesToCloseAndResetsTheCursor() {
        form2->show();
        // Stands in for a cursor left over from an action. One override is set, so a null
        // overrideCursor() afterwards shows that the refused close removed it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QVERIFY(!form2->close());
        QVERIFY(form2->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    void minimiseButtonMinimisesAndChangesNothingElse() {
        form1->show();
        const QString before = windows->governed_state();
        form1->Button1->click();
        QVERIFY(form1->isMinimized());
        QCOMPARE(windows->governed_state(), before);
        QCOMPARE(form1->PageControl1->currentWidget(), form1->TabSheet2);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file has to be included after
// the class because Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
