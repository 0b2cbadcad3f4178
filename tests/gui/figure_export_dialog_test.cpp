// "Export Figure…": the dialog's format follows the file's extension and the
// extension the format, the size and scale go with the format, and the
// window's entry writes what the dialog chose or says why it could not.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "app/figure_export_dialog.h"
#include "support/windows.h"

// Checks how the export dialog keeps its fields consistent, and how the action on form2 uses the
// choice made. The first test plays a short script of words on a dialog and compares its fields
// and its returned choice as one line of text. The second puts its own functions in place of the
// chooser and the failure reporter, so no dialog has to be answered, and triggers the action three
// times. Those three runs depend on their order, because each proposal is built on the export
// before it.
class FigureExportDialogTest : public QObject {
    Q_OBJECT

    // The dialog's state: file, format, size with its unit, scale where it
    // applies, and the choice it would return.
    static QString state(const FigureExportDialog& d) {
        const FigureExport c = d.choice();
        // The list of names must keep the order of the format box's entries, as it is indexed by
        // the current entry. No space stands before the unit because the suffix brings its own, as
        // in "1280x800 px". A disabled scale reads "off" on the left while the choice on the right
        // still returns a number.
        return QString("%1 %2 %3x%4%5 scale %6 -> %7 %8x%9 %10")
            .arg(d.file->text(), QStringList{"svg", "pdf", "png"}[d.format->currentIndex()])
            .arg(d.width->value())
            .arg(d.height->value())
            .arg(d.width->suffix())
            .arg(d.scale->isEnabled() ? QString::number(d.scale->value()) : "off")
            .arg(c.path)
            .arg(c.size.width())
            .arg(c.size.height())
            .arg(c.scale);
    }

    static void type_file(FigureExportDialog& d, const QString& text) {
        d.file->clear();
        // Keys arrive one at a time, so the dialog also sees unfinished names: "b.P" and "b.PN"
        // come before "b.PNG" settles the format.
        QTest::keyClicks(d.file, text);
    }

  private slots:
    void formatFileSizeAndScaleFollowEachOther_data() {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("as proposed") << "a.pdf"
                                     << ""
                                     << "a.pdf pdf 480x320 pt scale off -> a.pdf 480x320 1";
        // 480x320 was still the default for PDF, so it gives way to the default for PNG; compare
        // the row with a width of 600, which keeps its size.
        QTest::newRow("PNG chosen: its extension, its default size, a scale")
            << "a.pdf"
            << "format png"
            << "a.png png 1280x800 px scale 2 -> a.png 1280x800 2";
        // The dialog is opened with scale 2, yet the choice returns 1 once the format has no
        // scale.
        QTest::newRow("SVG chosen after PNG: the scale does not apply")
            << "a.png"
            << "format svg"
            << "a.svg svg 480x320 pt scale off -> a.svg 480x320 1";
        QTest::newRow("an extension typed chooses the format")
            << "a.pdf"
            << "type b.PNG"
            << "b.PNG png 1280x800 px scale 2 -> b.PNG 1280x800 2";
        QTest::newRow("an unknown extension leaves the format")
            << "a.svg"
            << "type c.txt"
            << "c.txt svg 480x320 pt scale off -> c.txt 480x320 1";
        // Changing the width alone makes the size the user's own: the height of 320 stays too,
        // instead of becoming 800.
        QTest::newRow("a size of one's own stays with another format")
            << "a.pdf"
            << "width 600 format png"
            << "a.png png 600x320 px scale 2 -> a.png 600x320 2";
        QTest::newRow("a name without extension gets the format's on export")
            << "a.pdf"
            << "type figure accept"
            << "figure.pdf pdf 480x320 pt scale off -> figure.pdf 480x320 1";
    }

    void formatFileSizeAndScaleFollowEachOther() {
        QFETCH(QString, proposed);
        QFETCH(QString, step);
        QFETCH(QString, outcome);
        QTemporaryDir folder;
        // The rows use relative names, so the working folder is moved to an empty one, where
        // accept() meets no existing figure.pdf. The setting holds for the whole process.
        QVERIFY(QDir::setCurrent(folder.path()));
        // The optional is dereferenced unchecked, so a proposed name in the rows must end in a
        // known extension. Starting from that format's default size is what lets the dialog
        // replace it later.
        const QSize size = default_figure_size(*figure_format(proposed));
        FigureExportDialog dialog({proposed, size, 2.0}, nullptr);
        const QStringList words = step.split(' ', Qt::SkipEmptyParts);
        // Each of format, type and width takes the next word as its argument through ++i, so a
        // script must not end on one of them; accept takes none. "width 600 format png" is thus
        // two steps, and an unknown word is passed over.
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (words[i] == "format")
                dialog.format->setCurrentIndex(
                    int(QStringList{"svg", "pdf", "png"}.indexOf(words[++i])));
            else if (words[i] == "type")
                type_file(dialog, words[++i]);
            else if (words[i] == "width")
                dialog.width->setValue(words[++i].toInt());
            else if (words[i] == "accept")
                dialog.accept();
        }
        QCOMPARE(state(dialog), outcome);
    }

    void theEntryWritesTheChosenFigure() {
        test_support::Windows w;
        QTemporaryDir folder;
        TForm2& form2 = *w.form2;
        QAction* entry = nullptr;
        // The action is found by its visible text, so renaming the menu entry, ellipsis included,
        // makes the check below fail.
        for (QAction* action : form2.actions())
            if (action->text() == "Export Figure…") entry = action;
        QVERIFY(entry);

        w.form1->Button5Click();
        QList<FigureExport> proposals;
        std::optional<FigureExport> answer =
            FigureExport{folder.filePath("run.png"), {400, 300}, 2};
        QStringList failures;
        // Both functions capture by reference: the chooser returns whatever answer holds at the
        // time of the trigger, so the test steers each run by changing it beforehand. An empty
        // answer means cancel.
        form2.set_export_chooser([&](const FigureExport& proposed) {
            proposals << proposed;
            return answer;
        });
        form2.set_failure_reporter([&](const QString& text) { failures << text; });

        entry->trigger();
        QCOMPARE(proposals.size(), 1);
        QVERIFY2(proposals[0].path.endsWith(".pdf"), qPrintable(proposals[0].path));
        QCOMPARE(proposals[0].size, default_figure_size(FigureFormat::pdf));
        QCOMPARE(failures, QStringList());
        // 400x300 at scale 2 gives 800x600 pixels.
        QCOMPARE(QImage(folder.filePath("run.png")).size(), QSize(800, 600));

        // The next export proposes the last one's format, size and scale, in
        // its folder.
        answer = FigureExport{folder.filePath("missing/run.svg"), {400, 300}, 1};
        entry->trigger();
        QCOMPARE(proposals.size(), 2);
        QCOMPARE(QFileInfo(proposals[1].path).absolutePath(),
                 QFileInfo(folder.path()).absoluteFilePath());
        // The proposal is recorded before the new answer is returned, so it still reflects the
        // first export, a PNG, and not the SVG about to be chosen.
        QVERIFY2(proposals[1].path.endsWith(".png"), qPrintable(proposals[1].path));
        QCOMPARE(proposals[1].size, QSize(400, 300));
        QCOMPARE(proposals[1].scale, 2.0);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(folder.filePath("missing/run.svg")), qPrintable(failures[0]));
        // The missing folder must not be created to make the export succeed.
        QVERIFY(!QFile::exists(folder.filePath("missing/run.svg")));

        // Cancelled: nothing written, nothing reported.
        answer.reset();
        entry->trigger();
        QCOMPARE(proposals.size(), 3);
        // The chooser was asked a third time, but the single failure is still the one from the
        // second export.
        QCOMPARE(failures.size(), 1);
    }
};

QTEST_MAIN(FigureExportDialogTest)
#include "figure_export_dialog_test.moc"
