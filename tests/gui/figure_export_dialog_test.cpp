// "Export Figure…": the dialog's format follows the file's extension and the
// extension the format, the size and scale go with the format, and the
// window's entry writes what the dialog chose or says why it could not.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "app/background_load.h"
#include "app/figure_export_dialog.h"
#include "app/figure_source.h"
#include "numerics/testing.h"
#include "support/windows.h"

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

    // The texts an SVG file sets, as an XML reader reads them.
    static QStringList svg_texts(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {"unread"};
        QXmlStreamReader xml(&file);
        QStringList texts;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("text"))
                texts << xml.readElementText();
        return xml.hasError() ? QStringList{xml.errorString()} : texts;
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
        QVERIFY(QDir::setCurrent(folder.path()));
        const QSize size = default_figure_size(*figure_format(proposed));
        FigureExportDialog dialog({proposed, size, 2.0, {}}, nullptr);
        const QStringList words = step.split(' ', Qt::SkipEmptyParts);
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

    // Every caption's "&" is a mnemonic: it underlines the next letter, and
    // Alt with that letter goes to the row's field, never shown as "&".
    void everyMnemonicGoesToItsField() {
        FigureExportDialog dialog({"figure.svg", default_figure_size(FigureFormat::svg), 1.0, {}},
                                  nullptr);
        QStringList seen;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->text().contains('&')) continue;
            QVERIFY2(label->buddy(), qPrintable(label->text() + " shows its \"&\""));
            seen << label->text() + " " + label->buddy()->accessibleName();
        }
        seen.sort();
        QCOMPARE(seen,
                 QStringList({"&File: File", "&Size: Width", "&Title: Title",
                              "&X-axis label: X-axis label", "F&ormat: Format", "S&cale: Scale"}));
    }

    // A PNG whose pixels do not fit in the memory budget cannot be
    // exported: the dialog says so, naming the largest of its shape, until
    // a smaller size or scale, or a vector format, is chosen.
    void aPngBeyondTheMemoryBudgetWaitsForASmallerChoice() {
        numerics::set_memory_budget(4 << 20);  // a million pixels of four bytes
        const struct Restore {
            ~Restore() { numerics::set_memory_budget(0); }
        } restore;
        QTemporaryDir folder;
        FigureExportDialog dialog({folder.filePath("a.png"), {1000, 500}, 2.0, {}}, nullptr);
        QVERIFY(!dialog.export_button->isEnabled());
        QCOMPARE(dialog.pixels->text(),
                 QString("Too large: an image of 2000 × 1000 pixels takes 7.63 MiB, more than "
                         "the 4.00 MiB of memory an export may take; the largest of its shape "
                         "is 1448 × 724 pixels"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.scale->setValue(1.0);
        QVERIFY(dialog.export_button->isEnabled());
        QCOMPARE(dialog.pixels->text(), QString("= 1000 × 500 pixels"));
        dialog.width->setValue(3000);
        QVERIFY(!dialog.export_button->isEnabled());
        dialog.format->setCurrentIndex(int(FigureFormat::pdf));
        QVERIFY(dialog.export_button->isEnabled());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A PNG is painted and encoded beside the window's thread: the entry
    // returns before the file is there, the file comes whole once the
    // export ends, and the progress window's Cancel stops it, leaving no
    // file and nothing to report.
    void aPngIsExportedBesideTheWindow() {
        test_support::Windows w;
        QTemporaryDir folder;
        TForm2& form2 = *w.form2;
        w.form1->Button5Click();
        QString path = folder.filePath("large.png");
        form2.set_export_chooser([&](const FigureExport&) {
            return std::optional(FigureExport{path, {4000, 3000}, 1, {}});
        });
        QStringList failures;
        form2.set_failure_reporter([&](const QString& text) { failures << text; });

        form2.export_figure();
        QVERIFY(form2.exports->running());
        QVERIFY(!QFile::exists(path));
        QVERIFY(QTest::qWaitFor([&] { return form2.exports->settled(); }, 60000));
        QCOMPARE(failures, QStringList());
        QCOMPARE(QImage(path).size(), QSize(4000, 3000));

        path = folder.filePath("cancelled.png");
        form2.export_figure();
        QVERIFY(form2.exports->running());
        form2.export_progress->cancel_button()->click();
        QVERIFY(!form2.exports->running());
        QVERIFY(QTest::qWaitFor([&] { return form2.exports->settled(); }, 60000));
        QCOMPARE(failures, QStringList());
        QVERIFY(!QFile::exists(path));
    }

    // The title and x-axis title fields propose the words given, take what
    // is typed, and their labels' mnemonics reach them.
    void theWordsFieldsTakeWhatIsTypedAndTheirMnemonicsReachThem() {
        QTemporaryDir folder;
        FigureExportDialog dialog(
            {folder.filePath("a.pdf"), {480, 320}, 1.0, {"Old Faithful", "waiting (min)"}},
            nullptr);
        QCOMPARE(dialog.title->text(), QString("Old Faithful"));
        QCOMPARE(dialog.x_label->text(), QString("waiting (min)"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        for (const auto& [key, field, typed] :
             {std::tuple{Qt::Key_T, dialog.title, QString("Eruptions")},
              std::tuple{Qt::Key_X, dialog.x_label, QString("wait (s)")}}) {
            dialog.file->setFocus();
            QTest::keyClick(&dialog, key, Qt::AltModifier);
            QVERIFY2(field->hasFocus(), qPrintable(field->objectName()));
            field->clear();
            QTest::keyClicks(field, typed);
        }
        QCOMPARE(dialog.choice().words.title, std::optional<QString>("Eruptions"));
        QCOMPARE(dialog.choice().words.x_label, std::optional<QString>("wait (s)"));
    }

    // The window proposes the figure's own words, writes the words chosen,
    // and proposes them again for the rest of the session; words left as
    // proposed follow the figure.
    void theWordsChosenAreWrittenAndRemembered() {
        test_support::Windows w;
        QTemporaryDir folder;
        TForm2& form2 = *w.form2;
        w.form1->Button5Click();
        const figure::Figure own = figure_of(form2.Image1->picture(), form2.shown());
        QVERIFY(!own.title.empty() && !own.x_title.empty());
        const QString title = QString::fromStdString(own.title),
                      x_title = QString::fromStdString(own.x_title);
        QList<FigureExport> proposals;
        FigureWords answer;
        const QString path = folder.filePath("run.svg");
        form2.set_export_chooser([&](const FigureExport& proposed) {
            proposals << proposed;
            FigureExport chosen{path, {480, 320}, 1.0, proposed.words};
            if (answer.title) chosen.words.title = answer.title;
            if (answer.x_label) chosen.words.x_label = answer.x_label;
            return std::optional(chosen);
        });
        QStringList failures;
        form2.set_failure_reporter([&](const QString& text) { failures << text; });

        form2.export_figure();  // as proposed: the figure's own words
        QCOMPARE(proposals.last().words.title, std::optional(title));
        QCOMPARE(proposals.last().words.x_label, std::optional(x_title));
        // (A long title wraps at its spaces.)
        QStringList texts = svg_texts(path);
        QVERIFY2(texts.join(' ').contains(title) && texts.contains(x_title),
                 qPrintable(texts.join('|')));

        answer = {"Class 3B", ""};  // a title of one's own, and no x-axis title
        form2.export_figure();
        texts = svg_texts(path);
        QVERIFY2(texts.contains("Class 3B") && !texts.join(' ').contains(title) &&
                     !texts.contains(x_title),
                 qPrintable(texts.join('|')));
        QVERIFY2(!texts.contains(""), qPrintable(texts.join('|')));

        answer = {};  // proposed again, and written as proposed
        form2.export_figure();
        QCOMPARE(proposals.last().words.title, std::optional<QString>("Class 3B"));
        QCOMPARE(proposals.last().words.x_label, std::optional<QString>(""));
        QVERIFY2(svg_texts(path).contains("Class 3B"), qPrintable(svg_texts(path).join('|')));

        answer = {std::nullopt, x_title};  // back to the figure's own x-axis title
        form2.export_figure();
        answer = {};
        form2.export_figure();
        QCOMPARE(proposals.last().words.x_label, std::optional(x_title));
        QCOMPARE(failures, QStringList());
    }

    void theEntryWritesTheChosenFigure() {
        test_support::Windows w;
        QTemporaryDir folder;
        TForm2& form2 = *w.form2;
        QAction* entry = nullptr;
        for (QAction* action : form2.actions())
            if (action->text() == "Export Figure…") entry = action;
        QVERIFY(entry);

        w.form1->Button5Click();
        QList<FigureExport> proposals;
        std::optional<FigureExport> answer =
            FigureExport{folder.filePath("run.png"), {400, 300}, 2, {}};
        QStringList failures;
        form2.set_export_chooser([&](const FigureExport& proposed) {
            proposals << proposed;
            return answer;
        });
        form2.set_failure_reporter([&](const QString& text) { failures << text; });

        entry->trigger();  // a PNG: painted beside the window's thread
        QVERIFY(QTest::qWaitFor([&] { return form2.exports->settled(); }, 60000));
        QCOMPARE(proposals.size(), 1);
        QVERIFY2(proposals[0].path.endsWith(".pdf"), qPrintable(proposals[0].path));
        QCOMPARE(proposals[0].size, default_figure_size(FigureFormat::pdf));
        QCOMPARE(failures, QStringList());
        QCOMPARE(QImage(folder.filePath("run.png")).size(), QSize(800, 600));

        // The next export proposes the last one's format, size and scale, in
        // its folder.
        answer = FigureExport{folder.filePath("missing/run.svg"), {400, 300}, 1, {}};
        entry->trigger();
        QCOMPARE(proposals.size(), 2);
        QCOMPARE(QFileInfo(proposals[1].path).absolutePath(),
                 QFileInfo(folder.path()).absoluteFilePath());
        QVERIFY2(proposals[1].path.endsWith(".png"), qPrintable(proposals[1].path));
        QCOMPARE(proposals[1].size, QSize(400, 300));
        QCOMPARE(proposals[1].scale, 2.0);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(folder.filePath("missing/run.svg")), qPrintable(failures[0]));
        QVERIFY(!QFile::exists(folder.filePath("missing/run.svg")));

        // Cancelled: nothing written, nothing reported.
        answer.reset();
        entry->trigger();
        QCOMPARE(proposals.size(), 3);
        QCOMPARE(failures.size(), 1);
    }
};

QTEST_MAIN(FigureExportDialogTest)
#include "figure_export_dialog_test.moc"
