// kernova --render: the options' ranges are the controls' ranges, and the
// picture and data it writes are those of the window after the same steps.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <functional>

#include "app/command_line.h"
#include "app/render.h"
#include "support/windows.h"

namespace {

using Page = RenderRequest::Page;

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the window shows after a user's steps.
struct Shown {
    QImage picture;
    QByteArray data;
};

}  // namespace

class RenderTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    QString write_samples() {
        const QString path = folder.filePath("heights.csv");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        file.write("height\n");
        for (int i = 0; i < 300; ++i)
            file.write(QByteArray::number(150 + (i * 37) % 50 + (i % 3) * 0.25) + "\n");
        return path;
    }

    static Shown window_after(const std::function<void(TForm1&)>& steps) {
        test_support::Windows windows;
        steps(*windows.form1);
        if (!windows.errors.isEmpty())
            qFatal("the steps failed: %s", qPrintable(windows.errors[0]));
        return {windows.form2->Image1->image(),
                QByteArray::fromStdString(windows.form2->data_table(curve_data::csv))};
    }

    // Renders in this process, on modules back at their start as the
    // program's are.
    int render_to(const QStringList& options, const QString& png, const QString& csv) {
        const ParsedCommandLine parsed =
            parse_command_line(QStringList{"kernova", "--render", png, "--data", csv} + options);
        if (!parsed.usage_error.isEmpty()) qFatal("usage: %s", qPrintable(parsed.usage_error));
        montecarlo::reset();
        discrete::reset();
        continuous::reset();
        return render(parsed.line);
    }

  private slots:
    void optionRangesAreTheControlsRanges() {
        test_support::Windows windows;
        const TForm1& f = *windows.form1;
        const auto range = [](const QString& option, Page page) {
            const auto r = option_range(option, page);
            return r ? QString("%1..%2").arg(r->low).arg(r->high) : QString("none");
        };
        const auto of = [](const auto* control) {
            return QString("%1..%2").arg(control->minimum()).arg(control->maximum());
        };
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
        for (const QString option : {"distance", "count"})
            QCOMPARE(range(option, Page::continuous), QString("none"));
        QCOMPARE(range("distance", Page::monte_carlo), QString("none"));
    }

    void thePictureAndDataAreTheWindows() {
        const QString samples = write_samples();
        struct Case {
            const char* name;
            QStringList options;
            std::function<void(TForm1&)> steps;
        };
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
            {"own samples on a wider support",
             {"--support", "100:250", "--derived", "density,mean", samples},
             [&](TForm1& f) {
                 f.load_samples_file(samples, {"", std::nullopt, 100.0, 250.0});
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
            const Shown expected = window_after(c.steps);
            const QString png = folder.filePath("out.png"), csv = folder.filePath("out.csv");
            QVERIFY2(render_to(c.options, png, csv) == 0, c.name);
            const QImage written(png);
            QVERIFY2(written.size() == QSize(532, 286), c.name);
            QVERIFY2(written.convertToFormat(QImage::Format_RGB32) == expected.picture, c.name);
            QVERIFY2(contents(csv) == expected.data, c.name);
            QVERIFY2(!expected.data.isEmpty(), c.name);
        }
    }

    // The heat exchanger draws nothing: no file, its number on standard output.
    void theHeatExchangerWritesNoFile() {
        const QString png = folder.filePath("ihx.png"), csv = folder.filePath("ihx.csv");
        QCOMPARE(render_to({"--page", "continuous", "--item", "5"}, png, csv), 0);
        QVERIFY(!QFile::exists(png));
        QVERIFY(!QFile::exists(csv));
    }
};

QTEST_MAIN(RenderTest)
#include "render_test.moc"
