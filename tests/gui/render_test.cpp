// kernova --render: the options' ranges are the controls' ranges, each option
// sets the control a user would set, and the picture and data it writes are
// those of the window after the same steps.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <functional>
#include <span>
#include <vector>

#include "app/background_load.h"
#include "app/command_line.h"
#include "app/figure_export.h"
#include "app/figure_source.h"
#include "app/render.h"
#include "app/samples_dialog.h"
#include "numerics/testing.h"
#include "support/windows.h"

namespace {

using Page = RenderRequest::Page;

// An unreadable or missing file gives the same empty array as an empty file, so a caller that
// compares contents also has to rule out emptiness, or two missing outputs would pass as equal.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the window shows after a user's steps.
struct Shown {
    // Compared with == against the rendered PNG, so one differing pixel fails a test.
    QImage picture;
    // The CSV table byte for byte, line ends included.
    QByteArray data;
};

// Serves the failure message alone; the check itself is made with == on the images.
int differing_pixels(const QImage& a, const QImage& b) {
    // Images of different sizes have no pixels to pair up, and reading b at a's coordinates could
    // leave its bounds, so all of a's pixels count as different.
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// An option of --render on a page, and the user's steps that set its control.
struct OptionRow {
    // Becomes the data row's tag in the test output.
    const char* name;
    QStringList given;   // the options every variant of the row has
    // Appended to `given` for the render. The window's run with `with` true has to match the two
    // together, the run with false `given` alone.
    QStringList option;  // the option under test
    // The steps; the option's click only where `with` is true.
    std::function<void(TForm1&, bool with)> steps;
};

// Opens a file as a user does: through the dialog, with the column chosen by
// its name, the support typed in and the boundary chosen where they are given.
void open_in_dialog(TForm1& f, const QString& path, const QString& column, const QString& from = {},
                    const QString& to = {}, const QString& boundary = {}) {
    // Set before open_file, so that the load finds its answer without a user. The strings are
    // captured by value, so the lambda stays valid even if the form calls it after this function
    // has returned.
    f.set_samples_asker([=](const samples_reader::Table& table, const SamplesOptions&) {
        SamplesDialog dialog(table, nullptr);
        auto* columns = dialog.findChild<QComboBox*>();
        // Told apart by order alone: the first edit is the support's lower end, the second its
        // upper end.
        const auto edits = dialog.findChildren<QLineEdit*>();
        QComboBox* boundaries = nullptr;
        // The dialog has more than one combo box, so this one is found by its accessible name and
        // not by its position.
        for (auto* box : dialog.findChildren<QComboBox*>())
            if (box->accessibleName() == "Boundary") boundaries = box;
        // QVERIFY returns without a value from the function it stands in, which a lambda returning
        // options can't do. qFatal ends the whole run, so a changed dialog can't pass unnoticed.
        if (!columns || edits.size() != 2 || !boundaries) qFatal("the dialog lacks its fields");
        // An empty name leaves the column the dialog has chosen by itself.
        if (!column.isEmpty()) {
            // findText gives -1 for an unknown name, and setting that index would clear the choice
            // without any error.
            if (columns->findText(column) < 0) qFatal("no column %s", qPrintable(column));
            columns->setCurrentIndex(columns->findText(column));
        }
        // The bounds go in before the boundary is touched, because the boundary box is expected to
        // be enabled only once a bound is there.
        if (!from.isEmpty()) edits[0]->setText(from);
        if (!to.isEmpty()) edits[1]->setText(to);
        if (!boundary.isEmpty()) {
            // A disabled combo box still takes an index set from code, so without this check the
            // test could make a choice that a user could not.
            if (!boundaries->isEnabled()) qFatal("no boundary without a bound");
            boundaries->setCurrentIndex(boundaries->findText(boundary));
        }
        // The dialog is never shown or run; its options are read straight from the fields as
        // filled in above.
        return std::optional(dialog.options());
    });
    f.open_file(path);
    // open_file may return before the load has ended. qWaitFor keeps the event loop running
    // meanwhile and gives up after 60 seconds; steps that follow can rely on the samples being
    // there.
    if (!QTest::qWaitFor([&] { return f.load->settled(); }, 60000))
        qFatal("the load of %s did not end", qPrintable(path));
}

}  // namespace

// Most tests reach one result by two ways and compare: window_after works the controls of a fresh
// window, render_to hands the matching options to the command line's parser and to render(). A new
// option needs a row in option_rows, whose options and clicks describe the same state.
class RenderTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    // Writes 300 heights under one heading, the same at each call. As 37 and 50 share no factor,
    // (i * 37) % 50 runs through 0 to 49, and i % 3 adds 0, 0.25 or 0.5: i = 1 gives 150 + 37 +
    // 0.25 = 187.25. The values reach from 150 to 199.5, and other tests' supports, ranges and
    // bandwidths are chosen around these ends.
    QString write_samples() {
        const QString path = folder.filePath("heights.csv");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        file.write("height\n");
        for (int i = 0; i < 300; ++i)
            file.write(QByteArray::number(150 + (i * 37) % 50 + (i % 3) * 0.25) + "\n");
        // The QFile is destroyed on return, which flushes and closes it before the caller opens
        // the path.
        return path;
    }

    // Writes 200 rows of whole numbers: heights from 150 to 199 and weights from 40 to 100. For i
    // = 10 the row is 150 + 370 % 50 = 170 and 40 + 100 % 61 = 79. The columns differ in place and
    // shape, so taking the wrong one shows in the picture.
    QString write_two_columns() {
        const QString path = folder.filePath("two.csv");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        file.write("height,weight\n");
        for (int i = 0; i < 200; ++i)
            file.write(QByteArray::number(150 + (i * 37) % 50) + "," +
                       QByteArray::number(40 + (i * i) % 61) + "\n");
        return path;
    }

    // Each call makes its own windows, so the steps begin with the controls at their start and
    // need to set only what differs from it.
    static Shown window_after(const std::function<void(TForm1&)>& steps) {
        test_support::Windows windows;
        steps(*windows.form1);
        // An error the window reported would leave a picture of some other state to compare with,
        // so it ends the run here.
        if (!windows.errors.isEmpty())
            qFatal("the steps failed: %s", qPrintable(windows.errors[0]));
        return {windows.form2->Image1->image(),
                QByteArray::fromStdString(windows.form2->data_table(table_writer::csv))};
    }

    // Renders in this process, on modules back at their start as the
    // program's are.
    int render_to(const QStringList& options, const QString& png, const QString& csv) {
        // Builds the arguments as a shell would, program name first. The picture and the data file
        // are always asked for, and the caller's options come last, a samples file among them.
        const ParsedCommandLine parsed =
            parse_command_line(QStringList{"kernova", "--render", png, "--data", csv} + options);
        // Options refused by the parser end the run, so a nonzero status returned from here comes
        // from render() itself. Refusals by the parser are tested through parse_command_line
        // directly.
        if (!parsed.usage_error.isEmpty()) qFatal("usage: %s", qPrintable(parsed.usage_error));
        // The modules' state belongs to the process and not to a window, so settings left by steps
        // run earlier in the same test could otherwise show up in the render.
        montecarlo::reset();
        discrete::reset();
        continuous::reset();
        // The exit status the program would give: 0 for success, 2 for a misuse found only while
        // rendering.
        return render(parsed.line);
    }

    // The rows of eachOptionSetsItsControl.
    std::vector<OptionRow> option_rows() {
        // Both files are written again at each call, at the same paths with the same contents, so
        // rows built at different times agree. The lambdas that use the paths copy them.
        const QString samples = write_samples(), two = write_two_columns();
        // Brings the Discrete page forward and clicks an item, as --page discrete with --item
        // does. The rows use it for what both variants share.
        const auto discrete = [](TForm1& f, int item) {
            f.PageControl1->setCurrentWidget(f.TabSheet1);
            f.RadioGroup2->item(item)->click();
        };
        // The same for the Continuous page, with --page continuous.
        const auto continuous = [](TForm1& f, int item) {
            f.PageControl1->setCurrentWidget(f.TabSheet3);
            f.RadioGroup3->item(item)->click();
        };
        // In each row the item in `given` has to be one that uses the option under test: the
        // parser refuses the others, and render_to would end the run. The value has to differ from
        // the control's start, or the two variants would draw the same.
        return {
            {"discrete x item",
             {"--page", "discrete"},
             {"--item", "3"},
             [](TForm1& f, bool with) {
                 f.PageControl1->setCurrentWidget(f.TabSheet1);
                 if (with) f.RadioGroup2->item(3)->click();
                 // The page's drawing button comes last in the steps, after the settings it is to
                 // draw with.
                 f.Button2->click();
             }},
            {"discrete x spread",
             {"--page", "discrete", "--item", "0"},
             {"--spread", "40"},
             [=](TForm1& f, bool with) {
                 discrete(f, 0);
                 if (with) f.TrackBar1->setValue(40);
                 f.Button2->click();
             }},
            {"discrete x distance",
             {"--page", "discrete", "--item", "1"},
             {"--distance", "150"},
             [=](TForm1& f, bool with) {
                 discrete(f, 1);
                 if (with) f.TrackBar7->setValue(150);
                 f.Button2->click();
             }},
            {"discrete x count",
             {"--page", "discrete", "--item", "2"},
             {"--count", "30"},
             [=](TForm1& f, bool with) {
                 discrete(f, 2);
                 if (with) f.SpinEdit3->setValue(30);
                 f.Button2->click();
             }},
            {"discrete x exact",
             {"--page", "discrete", "--item", "3"},
             {"--exact", "off"},
             [=](TForm1& f, bool with) {
                 discrete(f, 3);
                 // Works as a test only because the box is ticked at the start; clearing it has to
                 // change the picture.
                 if (with) f.CheckBox6->setChecked(false);
                 f.Button2->click();
             }},
            {"discrete x sense",
             {"--page", "discrete", "--item", "2"},
             {"--sense", "on"},
             [=](TForm1& f, bool with) {
                 discrete(f, 2);
                 if (with) f.CheckBox7->setChecked(true);
                 f.Button2->click();
             }},
            {"monte carlo x item",
             {"--page", "monte-carlo"},
             {"--item", "1"},
             [](TForm1& f, bool with) {
                 // This and the next rows choose no tab. The command line likewise takes Monte
                 // Carlo when --page is left out, as the rows without it show.
                 if (with) f.RadioGroup1->item(1)->click();
                 f.Button5->click();
             }},
            {"monte carlo x spread",
             {"--derived", "density"},
             {"--spread", "30"},
             [](TForm1& f, bool with) {
                 // The spread is set ahead of both the run and the derived curves. --derived
                 // density in `given` stands for the click on Button6 in both variants.
                 if (with) f.TrackBar2->setValue(30);
                 f.Button5->click();
                 f.Button6->click();
             }},
            {"monte carlo x count",
             {},
             {"--count", "500"},
             [](TForm1& f, bool with) {
                 if (with) f.SpinEdit2->setValue(500);
                 f.Button5->click();
             }},
            {"monte carlo x derived",
             {},
             {"--derived", "mean,d2"},
             [](TForm1& f, bool with) {
                 f.Button5->click();
                 // Without --derived a simulated run is drawn alone, so the variant without the
                 // option stops before Button6.
                 if (!with) return;
                 // The density box is ticked at the start and the option names exactly the curves
                 // to draw, so "mean,d2" has to clear it as well as tick the other two.
                 f.CheckBox1->setChecked(false);
                 f.CheckBox2->setChecked(true);
                 f.CheckBox5->setChecked(true);
                 f.Button6->click();
             }},
            {"monte carlo x file",
             {"--derived", "density"},
             {samples},
             [=](TForm1& f, bool with) {
                 // The loaded file takes the place of the simulated run, so Button5 is pressed
                 // only in the variant without it.
                 if (with)
                     open_in_dialog(f, samples, "");
                 else
                     f.Button5->click();
                 f.Button6->click();
             }},
            {"monte carlo x column",
             {"--derived", "density", two},
             {"--column", "weight"},
             [=](TForm1& f, bool with) {
                 // Both variants load the same file; the empty name keeps the dialog's own column,
                 // which must not be the weights for this row to show anything.
                 open_in_dialog(f, two, with ? "weight" : "");
                 f.Button6->click();
             }},
            {"monte carlo x support",
             {"--derived", "density", samples},
             {"--support", "100:250"},
             [=](TForm1& f, bool with) {
                 // The support reaches well past the samples, which lie between 150 and 199.5, on
                 // both sides.
                 if (with)
                     open_in_dialog(f, samples, "", "100", "250");
                 else
                     open_in_dialog(f, samples, "");
                 f.Button6->click();
             }},
            {"monte carlo x support bounded above only",
             {"--derived", "density,d1", samples},
             {"--support", ":200"},
             [=](TForm1& f, bool with) {
                 // The lower end stays empty in both variants. The upper bound of 200 lies just
                 // above the greatest sample, 199.5, where a bound can alter the curve.
                 open_in_dialog(f, samples, "", "", with ? "200" : "");
                 f.CheckBox4->setChecked(true);
                 f.Button6->click();
             }},
            {"monte carlo x boundary",
             {"--derived", "density", "--support", "149:", samples},
             {"--boundary", "linear"},
             [=](TForm1& f, bool with) {
                 // The lower bound is set in both variants, since open_in_dialog insists on a
                 // bound before a boundary can be chosen. At 149 it lies just below the least
                 // sample, 150, close enough for the boundary's treatment to show.
                 open_in_dialog(f, samples, "", "149", "", with ? "Linear boundary kernel" : "");
                 f.Button6->click();
             }},
            {"monte carlo x file x spread",
             {"--derived", "density", samples},
             {"--spread", "300"},
             [=](TForm1& f, bool with) {
                 open_in_dialog(f, samples, "");
                 // With a file loaded, --spread answers to this slider and not to TrackBar2, which
                 // the row for simulated runs uses.
                 if (with) f.own_spread_slider->setValue(300);
                 f.Button6->click();
             }},
            {"monte carlo x bandwidth value",
             {"--derived", "density,mean", samples},
             {"--bandwidth", "2.5"},
             [=](TForm1& f, bool with) {
                 open_in_dialog(f, samples, "");
                 if (with) {
                     // Selecting the text first makes the typed keys replace the value shown;
                     // otherwise they would be put in beside it. Return then enters the value as a
                     // user would.
                     f.own_spread_edit->selectAll();
                     QTest::keyClicks(f.own_spread_edit, "2.5");
                     QTest::keyClick(f.own_spread_edit, Qt::Key_Return);
                 }
                 f.CheckBox2->setChecked(true);
                 f.Button6->click();
             }},
            {"monte carlo x bandwidth rule",
             {"--derived", "density", samples},
             {"--bandwidth", "sj"},
             [=](TForm1& f, bool with) {
                 open_in_dialog(f, samples, "");
                 if (with) {
                     // Worked out beside the window since the load ended.
                     if (!QTest::qWaitFor([&] { return f.spread_rules->settled(); }, 60000))
                         qFatal("the rules' bandwidths were not worked out");
                     // The signal is sent by hand because the menu is never opened here, and the
                     // actions are read only after its handlers have run.
                     emit f.spread_menu->aboutToShow();
                     const QList<QAction*> rules = f.spread_menu->actions();
                     // The rule is picked by its place in the menu, so the count and the text are
                     // checked first: a reordered menu stops the run and doesn't trigger another
                     // rule.
                     if (rules.size() != 5 || !rules[2]->text().startsWith("Sheather–Jones"))
                         qFatal("no Sheather–Jones in the Spread menu");
                     rules[2]->trigger();
                 }
                 f.Button6->click();
             }},
            {"monte carlo x range",
             {"--derived", "density", samples},
             {"--range", "140:220"},
             [=](TForm1& f, bool with) {
                 // The range goes in through load_file, as open_in_dialog has no parameter for it.
                 SamplesOptions options;
                 if (with) options.range = std::pair{140.0, 220.0};
                 // load_file returns an optional that holds something only on failure, so a true
                 // result means the samples were not loaded.
                 if (f.load_file(samples, options)) qFatal("the samples could not be loaded");
                 f.Button6->click();
             }},
            {"continuous x item",
             {"--page", "continuous"},
             {"--item", "3"},
             [](TForm1& f, bool with) {
                 f.PageControl1->setCurrentWidget(f.TabSheet3);
                 if (with) f.RadioGroup3->item(3)->click();
                 f.Button3->click();
             }},
            {"continuous x spread",
             {"--page", "continuous", "--item", "2", "--sense", "on"},
             {"--spread", "120"},
             [=](TForm1& f, bool with) {
                 continuous(f, 2);
                 // Ticked in both variants, as --sense on stands in `given`; only the spread may
                 // differ between them.
                 f.CheckBox9->setChecked(true);
                 if (with) f.TrackBar3->setValue(120);
                 f.Button3->click();
             }},
            {"continuous x exact",
             {"--page", "continuous", "--item", "1", "--sense", "on"},
             {"--exact", "off"},
             [=](TForm1& f, bool with) {
                 continuous(f, 1);
                 f.CheckBox9->setChecked(true);
                 // With the exact curve off, the sensed one ticked above is still there to draw.
                 if (with) f.CheckBox8->setChecked(false);
                 f.Button3->click();
             }},
            {"continuous x sense",
             {"--page", "continuous", "--item", "4"},
             {"--sense", "on"},
             [=](TForm1& f, bool with) {
                 continuous(f, 4);
                 if (with) f.CheckBox9->setChecked(true);
                 f.Button3->click();
             }},
        };
    }

  private slots:
    // Ranges are compared as text such as "0..4", so that a failure prints both ends and a missing
    // range can be compared as "none".
    void optionRangesAreTheControlsRanges() {
        test_support::Windows windows;
        const TForm1& f = *windows.form1;
        const auto range = [](const QString& option, Page page) {
            const auto r = option_range(option, page);
            return r ? QString("%1..%2").arg(r->low).arg(r->high) : QString("none");
        };
        // A generic lambda, as sliders and spin boxes share no base class with minimum() and
        // maximum() but both have them.
        const auto of = [](const auto* control) {
            return QString("%1..%2").arg(control->minimum()).arg(control->maximum());
        };
        // Items count from 0, so a group of five buttons gives "0..4". A button added to a group
        // fails the test until the option's range follows.
        const auto items = [](const RadioGroup* group) {
            return QString("0..%1").arg(group->findChildren<QRadioButton*>().size() - 1);
        };
        QCOMPARE(range("item", Page::discrete), items(f.RadioGroup2));
        QCOMPARE(range("item", Page::monte_carlo), items(f.RadioGroup1));
        QCOMPARE(range("item", Page::continuous), items(f.RadioGroup3));
        QCOMPARE(range("spread", Page::discrete), of(f.TrackBar1));
        QCOMPARE(range("spread", Page::monte_carlo), of(f.TrackBar2));
        QCOMPARE(range("spread", Page::continuous), of(f.TrackBar3));
        QCOMPARE(range("distance", Page::discrete), of(f.TrackBar7));
        QCOMPARE(range("count", Page::discrete), of(f.SpinEdit3));
        QCOMPARE(range("count", Page::monte_carlo), of(f.SpinEdit2));
        // A page without such a control must offer no range for the option at all.
        for (const QString option : {"distance", "count"})
            QCOMPARE(range(option, Page::continuous), QString("none"));
        QCOMPARE(range("distance", Page::monte_carlo), QString("none"));
    }

    // Where option_rows changes one option at a time, these cases set several together and so also
    // test that they don't disturb each other.
    void thePictureAndDataAreTheWindows() {
        const QString samples = write_samples();
        struct Case {
            const char* name;
            QStringList options;
            std::function<void(TForm1&)> steps;
        };
        // Sets all five boxes, whatever they were before, in the order density, mean, spread, d1,
        // d2. So {false, false, false, true, false} leaves the first derivative alone.
        const auto tick = [](TForm1& f, std::array<bool, 5> on) {
            QCheckBox* boxes[] = {f.CheckBox1, f.CheckBox2, f.CheckBox3, f.CheckBox4, f.CheckBox5};
            for (int i = 0; i < 5; ++i)
                boxes[i]->setChecked(on[i]);
        };
        const Case cases[] = {
            {"a run at start", {}, [](TForm1& f) { f.Button5->click(); }},
            {"every derived function, heaviest",
             {"--count", "10000", "--spread", "100", "--derived", "density,mean,spread,d1,d2"},
             [&](TForm1& f) {
                 f.SpinEdit2->setValue(10000);
                 f.TrackBar2->setValue(100);
                 f.Button5->click();
                 tick(f, {true, true, true, true, true});
                 f.Button6->click();
             }},
            {"more peaks, first derivative",
             {"--page", "monte-carlo", "--item", "1", "--count", "500", "--derived", "d1"},
             [&](TForm1& f) {
                 f.RadioGroup1->item(1)->click();
                 f.SpinEdit2->setValue(500);
                 f.Button5->click();
                 tick(f, {false, false, false, true, false});
                 f.Button6->click();
             }},
            {"own samples with no derived functions named: the density",
             {samples},
             [&](TForm1& f) {
                 // No box is touched: the density is ticked at the start, which is what the
                 // command line draws for a file without --derived.
                 f.load_file(samples, {});
                 f.Button6->click();
             }},
            {"own samples on a wider support",
             {"--support", "100:250", "--derived", "density,mean", samples},
             [&](TForm1& f) {
                 // The last two values are the support's ends, 100 and 250. The values are matched
                 // by position, so this line depends on the order of the members of
                 // SamplesOptions.
                 f.load_file(samples, {"", std::nullopt, 100.0, 250.0});
                 tick(f, {true, true, false, false, false});
                 f.Button6->click();
             }},
            {"Cauchy stops, both curves",
             {"--page", "discrete", "--item", "3", "--count", "30", "--spread", "40", "--sense",
              "on"},
             [](TForm1& f) {
                 f.PageControl1->setCurrentWidget(f.TabSheet1);
                 f.RadioGroup2->item(3)->click();
                 f.SpinEdit3->setValue(30);
                 f.TrackBar1->setValue(40);
                 f.CheckBox7->setChecked(true);
                 f.Button2->click();
             }},
            {"the comb's Fourier series",
             {"--page", "discrete", "--item", "1", "--distance", "150"},
             [](TForm1& f) {
                 f.PageControl1->setCurrentWidget(f.TabSheet1);
                 f.RadioGroup2->item(1)->click();
                 f.TrackBar7->setValue(150);
                 f.Button2->click();
             }},
            {"a broken line, sensed only",
             {"--page", "continuous", "--item", "2", "--spread", "120", "--exact", "off", "--sense",
              "on"},
             [](TForm1& f) {
                 f.PageControl1->setCurrentWidget(f.TabSheet3);
                 f.RadioGroup3->item(2)->click();
                 f.TrackBar3->setValue(120);
                 f.CheckBox8->setChecked(false);
                 f.CheckBox9->setChecked(true);
                 f.Button3->click();
             }},
            {"the electron",
             {"--page", "continuous", "--item", "4", "--sense", "on"},
             [](TForm1& f) {
                 f.PageControl1->setCurrentWidget(f.TabSheet3);
                 f.RadioGroup3->item(4)->click();
                 f.CheckBox9->setChecked(true);
                 f.Button3->click();
             }},
        };
        for (const Case& c : cases) {
            // The window is worked first; render_to then puts the modules back before it renders,
            // so the order lends the render nothing.
            const Shown expected = window_after(c.steps);
            // Each case writes over the files of the one before it.
            const QString png = folder.filePath("out.png"), csv = folder.filePath("out.csv");
            QVERIFY2(render_to(c.options, png, csv) == 0, c.name);
            const QImage written(png);
            QVERIFY2(written.size() == QSize(532, 286), c.name);
            // QImage counts images of different pixel formats as unequal, and a PNG may be read
            // back in another format than the window's image, so it is converted first.
            QVERIFY2(written.convertToFormat(QImage::Format_RGB32) == expected.picture, c.name);
            QVERIFY2(contents(csv) == expected.data, c.name);
            // Without this, a missing CSV, read as empty, would match a window that gave no data.
            QVERIFY2(!expected.data.isEmpty(), c.name);
        }
    }

    // Each option the command line offers, on each page it goes with, sets
    // what its control sets: the picture and data are the window's after the
    // same clicks. The option is given a value other than the control's
    // start, and the row first shows that the click changes the picture, so
    // an option that is ignored or sets another control fails.
    void eachOptionSetsItsControl_data() {
        // Only the row's index is passed, as an OptionRow with its std::function is no type that
        // the test data take as it stands. The test builds the rows again and picks by index, so
        // option_rows has to give the same order at each call.
        QTest::addColumn<int>("index");
        const std::vector<OptionRow> rows = option_rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << static_cast<int>(i);
    }

    void eachOptionSetsItsControl() {
        QFETCH(int, index);
        const OptionRow row = option_rows().at(static_cast<std::size_t>(index));
        // The window is worked twice from its start, with and without the option's click, to get
        // both the picture wanted and the one an ignored option would give.
        const Shown expected = window_after([&](TForm1& f) { row.steps(f, true); });
        const Shown unset = window_after([&](TForm1& f) { row.steps(f, false); });
        QVERIFY2(expected.picture != unset.picture, "the click changes nothing: no wiring shows");
        const QString png = folder.filePath("out.png"), csv = folder.filePath("out.csv");
        QCOMPARE(render_to(row.given + row.option, png, csv), 0);
        const QImage written = QImage(png).convertToFormat(QImage::Format_RGB32);
        // The two counts in the message tell failures apart: a second count of 0 means the option
        // had no effect, two counts above 0 that it did something else than the click.
        QVERIFY2(written == expected.picture,
                 qPrintable(QString("%1 pixels differ from the window's after the same clicks, "
                                    "%2 from the window's without the option")
                                .arg(differing_pixels(written, expected.picture))
                                .arg(differing_pixels(written, unset.picture))));
        QVERIFY2(contents(csv) == expected.data, "the data are not the window's");
    }

    // An option is refused exactly where its control changes nothing that
    // the chosen item draws: with the sensed curve on, setting the control
    // away from its start changes the window's picture or data, or the
    // command line says the item does not use it.
    void anOptionIsRefusedWhereTheItemIgnoresItsControl() {
        struct Setting {
            const char* option;
            const char* value;
            std::function<void(TForm1&)> set;
        };
        // Values away from each control's start. The sensed curve is the exception: the steps
        // below tick it first, so its change is "off".
        const Setting discrete[] = {
            {"spread", "40", [](TForm1& f) { f.TrackBar1->setValue(40); }},
            {"distance", "150", [](TForm1& f) { f.TrackBar7->setValue(150); }},
            {"count", "30", [](TForm1& f) { f.SpinEdit3->setValue(30); }},
            {"exact", "off", [](TForm1& f) { f.CheckBox6->setChecked(false); }},
            {"sense", "off", [](TForm1& f) { f.CheckBox7->setChecked(false); }},
        };
        const Setting continuous[] = {
            {"spread", "120", [](TForm1& f) { f.TrackBar3->setValue(120); }},
            {"exact", "off", [](TForm1& f) { f.CheckBox8->setChecked(false); }},
            {"sense", "off", [](TForm1& f) { f.CheckBox9->setChecked(false); }},
        };
        struct PageCase {
            const char* name;
            // `index` is the tab's place in PageControl1, `items` the number of radio buttons to
            // go through.
            int index, items;
            // The two tables differ in length, so a pointer and a count stand for either;
            // std::span joins them again in the loop. The count has to follow when a setting is
            // added.
            const Setting* settings;
            int count;
        };
        // Five items with five settings and six with three make 25 + 18 = 43 checks. Monte Carlo
        // is not among the pages.
        const PageCase pages[] = {{"discrete", 0, 5, discrete, 5},
                                  {"continuous", 2, 6, continuous, 3}};
        for (const PageCase& page : pages)
            for (int item = 0; item < page.items; ++item) {
                // Draws one item in a fresh window with the sensed curve on and then, if given,
                // one setting changed. The setting comes after the tick, or "sense off" would be
                // undone by it.
                const auto steps = [&](const std::function<void(TForm1&)>& set) {
                    return window_after([&](TForm1& f) {
                        f.PageControl1->setCurrentIndex(page.index);
                        f.page_items(page.index)->item(item)->click();
                        (page.index == 0 ? f.CheckBox7 : f.CheckBox9)->setChecked(true);
                        // An empty std::function stands for no change and must not be called;
                        // steps({}) gives the picture to compare with.
                        if (set) set(f);
                        (page.index == 0 ? f.Button2 : f.Button3)->click();
                    });
                };
                const Shown start = steps({});
                for (const Setting& setting : std::span(page.settings, page.count)) {
                    const Shown set = steps(setting.set);
                    // A change in either the picture or the data is enough for the item to count
                    // as using the control.
                    const bool changes = set.picture != start.picture || set.data != start.data;
                    const QString option = QString("--") + setting.option;
                    const QString item_text = QString::number(item);
                    // Only parsed, never rendered, so a.png is not written.
                    const ParsedCommandLine parsed =
                        parse_command_line({"kernova", "--render", "a.png", "--page", page.name,
                                            "--item", item_text, option, setting.value});
                    const QString refusal = option + " does not go with --item " + item_text +
                                            ": the item does not use it";
                    // Checks both directions at once: a control that matters must bring no usage
                    // error, and one that doesn't must bring exactly this refusal. Its wording is
                    // part of the test, so a reworded message has to be changed here too.
                    QVERIFY2(
                        parsed.usage_error == (changes ? QString() : refusal),
                        qPrintable(QString("--page %1 --item %2 %3 %4: the window's picture "
                                           "%5, the command line says \"%6\"")
                                       .arg(page.name, item_text, option, setting.value,
                                            changes ? "changes" : "stays", parsed.usage_error)));
                }
            }
    }

    // With --figure, or for a name ending in .svg or .pdf, the file written
    // is the window's figure after the same steps, as its Export Figure
    // writes it at the size given or the format's own: own samples' curves at
    // a point for each of its units, a thousand at least.
    void theFigureIsTheWindowsFigure() {
        const QString samples = write_samples();
        struct Case {
            const char* name;
            // The name's ending decides the format, with or without --figure; "continuous.PNG"
            // shows that capitals are accepted.
            QString out;
            QStringList options;
            // The size given to the window's export. It has to be the one the options lead to:
            // that of --size, or else the format's default.
            QSize size;
            std::function<void(TForm1&)> steps;
        };
        const Case cases[] = {
            {"own samples, every derived function, as SVG",
             "own.svg",
             {"--figure", "--derived", "density,mean,spread,d1,d2", samples},
             default_figure_size(FigureFormat::svg),
             [&](TForm1& f) {
                 if (f.load_file(samples, {})) qFatal("the samples could not be loaded");
                 for (QCheckBox* box :
                      {f.CheckBox1, f.CheckBox2, f.CheckBox3, f.CheckBox4, f.CheckBox5})
                     box->setChecked(true);
                 f.Button6->click();
             }},
            {"a run as PNG of a size",
             "run.png",
             {"--figure", "--size", "640x400"},
             {640, 400},
             [](TForm1& f) { f.Button5->click(); }},
            {"a Continuous item as PNG",
             "continuous.PNG",
             {"--figure", "--page", "continuous", "--item", "1"},
             default_figure_size(FigureFormat::png),
             [](TForm1& f) {
                 f.PageControl1->setCurrentWidget(f.TabSheet3);
                 f.RadioGroup3->item(1)->click();
                 f.Button3->click();
             }},
            {"own samples' density as SVG, by the name alone",
             "named.svg",
             {samples},
             default_figure_size(FigureFormat::svg),
             [&](TForm1& f) {
                 if (f.load_file(samples, {})) qFatal("the samples could not be loaded");
                 f.Button6->click();
             }},
        };
        for (const Case& c : cases) {
            const QString rendered = folder.filePath(c.out), csv = folder.filePath("figure.csv");
            QCOMPARE(render_to(c.options, rendered, csv), 0);
            // The prefix keeps the two files apart in the folder and leaves the ending, and with
            // it the format, as it was.
            const QString exported = folder.filePath("window-" + c.out);
            {
                // "Export Figure…" at the size, at scale 1.
                test_support::Windows windows;
                c.steps(*windows.form1);
                QVERIFY2(windows.errors.isEmpty(), c.name);
                QStringList failures;
                // Failures are gathered in a list and compared with an empty one, so their text
                // appears in the test's output.
                windows.form2->set_failure_reporter([&](const QString& why) { failures << why; });
                // Answers in place of the export dialog, whose offered settings are ignored, with
                // the path, the case's size and a scale of 1.
                windows.form2->set_export_chooser([&](const FigureExport&) {
                    return std::optional(FigureExport{exported, c.size, 1.0, {}});
                });
                windows.form2->export_figure();
                // The export ends after export_figure has returned, so the file may be read only
                // once this wait is over.
                QVERIFY(QTest::qWaitFor([&] { return windows.form2->exports->settled(); }, 60000));
                QCOMPARE(failures, QStringList());
            }
            const QByteArray written = contents(rendered);
            QVERIFY2(!written.isEmpty(), c.name);
            // The files are compared byte for byte, so nothing that changes from one writing to
            // the next, such as the time, may go into a figure.
            QVERIFY2(written == contents(exported), c.name);
        }
    }

    // --points gives own samples' data at that many points over the range
    // drawn, as the window's data at that many points; the picture is the
    // same as without.
    void thePointsOptionGivesTheDataAtThatManyPoints() {
        const QString samples = write_samples();
        // Two points leave only the range's ends; 7 over 100 to 250 lie (250 - 100) / 6 = 25
        // apart.
        for (const int points : {2, 7, 5000}) {
            const QString png = folder.filePath("out.png"), csv = folder.filePath("out.csv");
            QCOMPARE(render_to({"--points", QString::number(points), "--range", "100:250",
                                "--derived", "density,spread", samples},
                               png, csv),
                     0);
            test_support::Windows windows;
            SamplesOptions options;
            options.range = std::pair{100.0, 250.0};
            QCOMPARE(windows.form1->load_file(samples, options), std::nullopt);
            // Adds the running spread to the density, which is ticked from the start, to match
            // --derived density,spread.
            windows.form1->CheckBox3->setChecked(true);
            windows.form1->Button6->click();
            QCOMPARE(windows.errors, QStringList());
            // Compared before the window's number of points is set, so the picture stands for the
            // one without --points.
            QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32),
                     windows.form2->Image1->image());
            windows.form2->set_data_points(points);
            const QByteArray written = contents(csv);
            QCOMPARE(written,
                     QByteArray::fromStdString(windows.form2->data_table(table_writer::csv)));
            const QList<QByteArray> lines = written.split('\n');
            // For 2 points that is 4 pieces: the heading, two rows and the empty piece that split
            // leaves behind the last line end.
            QCOMPARE(lines.size(), points + 2);  // the heading, the rows, and after the last
            // Lines end in "\r\n" and are split at "\n", so the "\r" stays on each piece. The
            // units come from the column's heading, "height".
            QCOMPARE(lines[0], QByteArray("x,density (1/(height units)),running_spread ((height "
                                          "units)²)\r"));
            // The first and the last row lie exactly on the range's ends, so both ends count among
            // the points.
            QVERIFY2(lines[1].startsWith("100,") && lines[points].startsWith("250,"),
                     lines[points].constData());
        }
    }

    // A spread value beyond 1e-6 to 10 times the values' range is a misuse
    // of --bandwidth, found once the file is read: exit status 2, and nothing
    // written. Its ends are taken.
    void aBandwidthBeyondTheRangeWritesNothing() {
        const QString samples = write_samples();  // heights from 150 to 199.5
        const QString png = folder.filePath("refused.png"), csv = folder.filePath("refused.csv");
        // The values' range is 199.5 - 150 = 49.5, so the limits are 495 and 4.95e-5. The first
        // two values lie just outside these, the third far beyond.
        for (const char* value : {"495.0001", "4.9e-5", "1e300"}) {
            // The parser has accepted the value, or render_to would have ended the run, so the 2
            // comes from render() after reading the file.
            QCOMPARE(render_to({"--bandwidth", value, samples}, png, csv), 2);
            QVERIFY2(!QFile::exists(png) && !QFile::exists(csv), value);
        }
        for (const char* value : {"495", "4.95e-5"}) {
            QCOMPARE(render_to({"--bandwidth", value, samples}, png, csv), 0);
            QVERIFY2(QFile::exists(png) && QFile::exists(csv), value);
            // Removed so that the next value's check can't be met by files left from this one.
            QFile::remove(png);
            QFile::remove(csv);
        }
    }

    // The heat exchanger draws nothing: no file, its number on standard output.
    void theHeatExchangerWritesNoFile() {
        // Names no other test uses, so a file found here could only come from this render.
        const QString png = folder.filePath("ihx.png"), csv = folder.filePath("ihx.csv");
        // The data file is asked for as well, through render_to, and is left out just like the
        // picture, yet the status is 0.
        QCOMPARE(render_to({"--page", "continuous", "--item", "5"}, png, csv), 0);
        QVERIFY(!QFile::exists(png));
        QVERIFY(!QFile::exists(csv));
    }
};

// Supplies a main with an application object, which the windows and dialogs above need before any
// widget is made.
QTEST_MAIN(RenderTest)
#include "render_test.moc"
