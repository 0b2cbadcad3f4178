// Live redraw: a change of a control redraws the last action exactly as a
// press with those settings would; bursts are coalesced; failures show in
// the graphics window. And what the picture tells: the readout under the
// cursor and the sentence for screen readers.
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <vector>

#include "app/live_redraw.h"
#include "support/pictures.h"
#include "support/windows_test.h"

namespace {

// Everything a drawing leaves behind that a user or the next action sees.
struct Shown {
    std::vector<canvas::Colour> pixels;
    canvas::Colour pen = 0;
    int pen_x = 0, pen_y = 0;
    std::vector<canvas::Curve> curves;
    QString description, name;

    bool operator==(const Shown& o) const {
        const auto same_curve = [](const canvas::Curve& a, const canvas::Curve& b) {
            return a.name == b.name && a.colour == b.colour &&
                   std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                              [](const canvas::CurvePoint& p, const canvas::CurvePoint& q) {
                                  return p.x == q.x && p.value == q.value && p.column == q.column &&
                                         p.row == q.row;
                              });
        };
        return pixels == o.pixels && pen == o.pen && pen_x == o.pen_x && pen_y == o.pen_y &&
               std::equal(curves.begin(), curves.end(), o.curves.begin(), o.curves.end(),
                          same_curve) &&
               description == o.description && name == o.name;
    }
};

// A change of the controls, named for the failure message.
struct Step {
    const char* what;
    std::function<void(TForm1&)> change;
};

}  // namespace

class LiveRedrawTest : public test_support::WindowsTest {
    Q_OBJECT

    canvas::Picture& picture() const { return windows->picture(); }

    Shown shown() const {
        QString proposed;
        form2->set_file_chooser([&](const QString& path) {
            proposed = path;
            return QString();
        });
        form2->save_picture();
        const canvas::Picture& p = picture();
        return {test_support::pixels_of(p),
                p.pen_colour(),
                p.pen_x(),
                p.pen_y(),
                p.curves(),
                form2->Image1->accessibleDescription(),
                QFileInfo(proposed).fileName()};
    }

    // After the first press, each step is redrawn live, and then pressed:
    // both must leave the same picture, pen, record, description and name,
    // and what the redraw says across the picture the press says in its box.
    void follow_steps(QPushButton* button, const std::vector<Step>& steps) {
        form1->live_action->setChecked(true);
        button->click();
        for (const Step& step : steps) {
            const int before = form1->live->redraws();
            const QStringList reported = windows->errors;
            step.change(*form1);
            form1->live->flush();
            QVERIFY2(form1->live->redraws() == before + 1, step.what);
            QVERIFY2(windows->errors == reported,
                     qPrintable(QString("%1: the redraw reported in a box").arg(step.what)));
            const Shown live = shown();
            const QStringList said = form2->message->isVisibleTo(form2)
                                         ? QStringList{form2->message->text()}
                                         : QStringList();
            button->click();
            QVERIFY2(live == shown(), step.what);
            const QStringList boxed = windows->errors.mid(reported.size());
            QVERIFY2(boxed == said,
                     qPrintable(QString("%1: the press says \"%2\", the redraw "
                                        "said \"%3\"")
                                    .arg(step.what, boxed.join(" | "), said.join(" | "))));
        }
    }

    static Step item(const char* what, RadioGroup* TForm1::*group, int index) {
        return {what, [group, index](TForm1& f) { (f.*group)->item(index)->click(); }};
    }
    static Step slide(const char* what, TrackBar* TForm1::*bar, int value) {
        return {what, [bar, value](TForm1& f) { (f.*bar)->setValue(value); }};
    }
    static Step tick(const char* what, QCheckBox* TForm1::*box, bool on) {
        return {what, [box, on](TForm1& f) { (f.*box)->setChecked(on); }};
    }

  private slots:
    void discreteFollowsItsControls() {
        form1->PageControl1->setCurrentWidget(form1->TabSheet1);
        form1->RadioGroup2->item(3)->click();
        follow_steps(form1->Button2, {slide("spread", &TForm1::TrackBar1, 40),
                                      {"count", [](TForm1& f) { f.SpinEdit3->setValue(30); }},
                                      tick("sensed on", &TForm1::CheckBox7, true),
                                      {"no stops", [](TForm1& f) { f.SpinEdit3->setValue(0); }},
                                      {"count again", [](TForm1& f) { f.SpinEdit3->setValue(30); }},
                                      tick("exact off", &TForm1::CheckBox6, false),
                                      item("the comb's Fourier series", &TForm1::RadioGroup2, 1),
                                      slide("distance", &TForm1::TrackBar7, 150),
                                      item("guitar stops", &TForm1::RadioGroup2, 4),
                                      item("linear density", &TForm1::RadioGroup2, 2),
                                      slide("spread", &TForm1::TrackBar1, 1)});
        QCOMPARE(windows->errors, QStringList{"Floating point division by zero"});  // no stops
    }

    void continuousFollowsItsControls() {
        form1->PageControl1->setCurrentWidget(form1->TabSheet3);
        form1->RadioGroup3->item(1)->click();
        follow_steps(
            form1->Button3,
            {slide("spread", &TForm1::TrackBar3, 120), tick("sensed on", &TForm1::CheckBox9, true),
             item("differentiable", &TForm1::RadioGroup3, 3),
             tick("exact off", &TForm1::CheckBox8, false), slide("spread", &TForm1::TrackBar3, 0),
             item("the electron", &TForm1::RadioGroup3, 4),
             item("the delta", &TForm1::RadioGroup3, 0)});
        QCOMPARE(windows->errors, QStringList());
    }

    void derivedFunctionsFollowTheirControls() {
        form1->Button5->click();
        follow_steps(form1->Button6, {slide("spread", &TForm1::TrackBar2, 30),
                                      tick("running mean on", &TForm1::CheckBox2, true),
                                      tick("density off", &TForm1::CheckBox1, false),
                                      tick("second derivative on", &TForm1::CheckBox5, true),
                                      slide("spread", &TForm1::TrackBar2, 1)});
        QCOMPARE(windows->errors, QStringList());
    }

    // Only a change the last drawing reads redraws; never a run, never with
    // live off, never a display whose samples a new test function made stale.
    void otherChangesRedrawNothing() {
        const auto redraws_after = [this](const std::function<void()>& change) {
            const int before = form1->live->redraws();
            change();
            form1->live->flush();
            return form1->live->redraws() - before;
        };
        form1->RadioGroup2->item(0)->click();
        form1->Button2->click();  // live still off
        QCOMPARE(redraws_after([this] { form1->TrackBar1->setValue(50); }), 0);
        form1->live_action->trigger();
        QVERIFY(form1->live->enabled());
        QCOMPARE(redraws_after([this] { form1->TrackBar3->setValue(50); }), 0);  // another page
        QCOMPARE(redraws_after([this] { form1->TrackBar1->setValue(60); }), 1);
        form1->Button5->click();
        QCOMPARE(redraws_after([this] { form1->TrackBar2->setValue(20); }), 0);  // a run
        QCOMPARE(redraws_after([this] { form1->SpinEdit2->setValue(2000); }), 0);
        form1->SpinEdit2->setValue(1000);
        form1->Button5->click();
        form1->Button6->click();
        QCOMPARE(redraws_after([this] { form1->TrackBar2->setValue(25); }), 1);
        const auto before = test_support::pixels_of(picture());
        form1->RadioGroup1->item(1)->click();  // the display is disabled now
        QCOMPARE(redraws_after([this] { form1->TrackBar2->setValue(30); }), 1);
        QCOMPARE(test_support::pixels_of(picture()), before);
        form1->live_action->trigger();
        QCOMPARE(redraws_after([this] { form1->CheckBox2->setChecked(true); }), 0);
    }

    // A drag passes many positions between two frames: one redraw, at the
    // last position; and a slow stream of positions is never redrawn more
    // often than once a frame.
    void aDragRedrawsOncePerFrame() {
        form1->live_action->setChecked(true);
        form1->live->set_frame_interval(40);
        form1->RadioGroup3->item(2)->click();
        form1->Button3->click();
        const int before = form1->live->redraws();
        for (int position = 1; position <= 250; ++position)
            form1->TrackBar3->setValue(position);
        QVERIFY(QTest::qWaitFor([&] { return form1->live->redraws() > before; }, 1000));
        QTest::qWait(100);
        QCOMPARE(form1->live->redraws(), before + 1);
        const Shown dragged = shown();
        form1->Button3->click();
        QVERIFY(dragged == shown());

        const int start = form1->live->redraws();
        QElapsedTimer clock;
        clock.start();
        for (int position = 0; position < 200; ++position) {
            form1->TrackBar3->setValue(position % 2 == 0 ? 10 : 11);
            QTest::qWait(1);
        }
        QTest::qWait(100);
        const int redraws = form1->live->redraws() - start;
        QVERIFY2(redraws >= 2 && redraws <= clock.elapsed() / 40 + 1,
                 qPrintable(QString("%1 redraws in %2 ms").arg(redraws).arg(clock.elapsed())));
    }

    // A press disables the buttons and shows the hour-glass while it draws;
    // a live redraw leaves every control as it is.
    void liveRedrawsLeaveTheControlsAlone() {
        QStringList while_drawing;
        form2->Image1->picture().set_repaint_hook(
            [&] { while_drawing << windows->governed_state(); });
        form1->live_action->setChecked(true);
        form1->RadioGroup2->item(2)->click();
        form1->Button2->click();
        QCOMPARE(while_drawing.value(0), QString("buttons 0000 sliders 000 cursor busy"));
        while_drawing.clear();
        form1->TrackBar1->setValue(10);
        form1->live->flush();
        QVERIFY(!while_drawing.isEmpty());
        for (const QString& state : while_drawing)
            QCOMPARE(state, QString("buttons 1110 sliders 111 cursor default"));
    }

    // A failure while live shows in the graphics window, not in a box; the
    // next redraw that succeeds clears it. A press still reports in a box.
    void aFailureWhileLiveShowsInTheGraphicsWindow() {
        form1->live_action->setChecked(true);
        form1->RadioGroup2->item(3)->click();
        form1->CheckBox7->setChecked(true);
        form1->Button2->click();
        form1->SpinEdit3->setValue(0);
        form1->live->flush();
        QCOMPARE(windows->errors, QStringList());
        QVERIFY(form2->message->isVisibleTo(form2));
        QCOMPARE(form2->message->text(), QString("Floating point division by zero"));
        QVERIFY(form2->Image1->accessibleDescription().endsWith(
            "The drawing stopped: Floating point division by zero"));
        const Shown failed_live = shown();
        form1->Button2->click();
        QCOMPARE(windows->errors, QStringList{"Floating point division by zero"});
        QVERIFY(failed_live == shown());

        form1->SpinEdit3->setValue(100);
        form1->live->flush();
        QVERIFY(!form2->message->isVisibleTo(form2));
    }

    // The readout gives the record's values: the module's own at the column
    // under the cursor, the nearest recorded column where a curve has gaps.
    void theReadoutShowsTheModulesValues() {
        QCOMPARE(form2->readout(100), QString());  // nothing drawn yet
        form1->CheckBox2->setChecked(true);
        form1->Button5->click();
        form1->Button6->click();
        const double sigma = 10.0 / 532;
        for (const int g : {0, 100, 531}) {
            const QString text = form2->readout(g);
            QVERIFY2(
                text.contains(
                    QString("column %1, x = %2").arg(g).arg(QString::number(g / 531.0, 'g', 6))),
                qPrintable(text));
            for (const auto& [type, name] : {std::pair{0, "density"}, {1, "running_mean"}})
                QVERIFY2(text.contains(QString("%1 = %2").arg(name).arg(
                             QString::number(montecarlo::derived_value(type, g, sigma), 'g', 6))),
                         qPrintable(text));
            QVERIFY(!text.contains("value ="));
        }
        form1->PageControl1->setCurrentWidget(form1->TabSheet3);
        form1->RadioGroup3->item(1)->click();
        form1->CheckBox9->setChecked(true);
        form1->Button3->click();  // x from -1 to 1 in steps of 0.01, every 2.66 columns
        const QString middle = form2->readout(267);
        QVERIFY2(middle.contains("column 266, x = 0<br>"), qPrintable(middle));
        QVERIFY2(middle.contains("exact = 0<") && middle.contains("sensed = 0.5<"),
                 qPrintable(middle));
        form1->CheckBox8->setChecked(false);
        form1->CheckBox9->setChecked(false);
        form1->Button3->click();  // neither curve: nothing to read
        QCOMPARE(form2->readout(267), QString());
    }

    // One sentence per drawing: the page, the item, the settings, the curves;
    // for a run also how many trials were accepted and rejected.
    void theDescriptionSaysWhatThePictureShows() {
        form1->Button5->click();
        QCOMPARE(form2->Image1->accessibleDescription(),
                 QString("Monte Carlo: Two peaks, 1000 samples accepted and %1 rejected, at "
                         "spread 10 px; curves test function.")
                     .arg(montecarlo::rejected_trials()));
        QVERIFY(montecarlo::rejected_trials() > 0);
        form1->CheckBox4->setChecked(true);
        form1->Button6->click();
        QCOMPARE(form2->Image1->accessibleDescription(),
                 QString("Monte Carlo: derived functions of 1000 samples at spread 10 px; "
                         "curves density, first derivative."));
        form1->RadioGroup2->item(0)->click();
        form1->Button2->click();
        QCOMPARE(form2->Image1->accessibleDescription(),
                 QString("Discrete: Constant Density at spread 100 px, samples distance 300 px; "
                         "curves sensed."));
        form1->RadioGroup3->item(4)->click();
        form1->CheckBox9->setChecked(true);
        form1->Button3->click();
        QCOMPARE(form2->Image1->accessibleDescription(),
                 QString("Continuous: (Bopp) Electron; curves sensed, asymptotic, exact."));
    }
};

QTEST_MAIN(LiveRedrawTest)
#include "live_redraw_test.moc"
