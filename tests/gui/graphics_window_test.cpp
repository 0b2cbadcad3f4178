// Copying and saving the picture from the graphics window, offscreen.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtTest>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <memory>
#include <sstream>

#include <sys/resource.h>

#include "app/background_load.h"
#include "app/controls.h"
#include "app/figure_painter.h"
#include "app/figure_source.h"
#include "app/figure_studies.h"
#include "app/figure_view.h"
#include "app/graphics_window.h"
#include "app/main_window.h"
#include "app/window_placement.h"
#include "canvas/picture.h"
#include "canvas/plot.h"
#include "estimate/estimate.h"
#include "figure/palette.h"
#include "numerics/montecarlo.h"
#include "oracle/cumulative_oracle.h"
#include "oracle/estimate_oracle.h"
#include "support/own_estimate.h"

namespace {

// Every file below the folder with its contents, so that any change shows.
QMap<QString, QByteArray> files_below(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files[QDir(folder).relativeFilePath(file.fileName())] =
            file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(folder)");
    }
    return files;
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Whether a folder without write permission keeps this user out; root, and
// whoever may override permissions, writes into it all the same.
bool read_only_folders_bind() {
    const QTemporaryDir probe;
    QFile::setPermissions(probe.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile file(QDir(probe.path()).filePath("probe"));
    const bool bind = !file.open(QIODevice::WriteOnly);
    file.remove();
    QFile::setPermissions(probe.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return bind;
}

// While it lives, this process cannot write a file past `room` bytes: a write
// beyond fails (EFBIG, "File too large") as it would on a full disk, for every
// user, root included. A negative room changes nothing.
class FullDisk {
  public:
    explicit FullDisk(qint64 room) {
        if (room < 0 || getrlimit(RLIMIT_FSIZE, &before_) != 0) return;
        handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails, the process goes on
        const rlimit limit{static_cast<rlim_t>(room), before_.rlim_max};
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        if (!set_) std::signal(SIGXFSZ, handler_);
    }
    ~FullDisk() {
        if (!set_) return;
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool set() const { return set_; }

  private:
    rlimit before_{};
    void (*handler_)(int) = SIG_DFL;
    bool set_ = false;
};

}  // namespace

class GraphicsWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<QTemporaryDir> folder;
    QStringList proposals;  // what the file chooser was offered
    QString answer;         // what it answers: a path, or empty to cancel
    QStringList failures;
    QStringList errors;  // what the actions reported

    canvas::Picture& picture() { return form2->Image1->picture(); }

    // Every colour of the table on its own diagonal, and a mark in each
    // corner: a flipped, shifted or channel-swapped image differs somewhere.
    void draw_fixture() {
        canvas::clear_plot(picture());
        for (std::uint8_t n = 0; n < 16; ++n) {
            canvas::set_colour(picture(), n);
            picture().move_to(n * 33, 0);
            picture().line_to(n * 33 + 286, 286);
        }
        const int w = picture().width() - 1, h = picture().height() - 1;
        picture().set_pixel(0, 0, canvas::rgb(1, 2, 3));
        picture().set_pixel(w, 0, canvas::rgb(4, 5, 6));
        picture().set_pixel(0, h, canvas::rgb(7, 8, 9));
        picture().set_pixel(w, h, canvas::rgb(10, 11, 12));
    }

    // Empty when the image holds exactly the picture's pixels, else the first difference.
    QString difference(const QImage& image) {
        const QSize size(picture().width(), picture().height());
        if (image.size() != size)
            return QStringLiteral("size %1 x %2").arg(image.width()).arg(image.height());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (image.pixel(x, y) != picture().pixel_at(x, y))
                    return QStringLiteral("pixel (%1, %2) is %3, the picture %4")
                        .arg(x)
                        .arg(y)
                        .arg(image.pixel(x, y), 8, 16)
                        .arg(picture().pixel_at(x, y), 8, 16);
        return {};
    }

    QString proposed_name() {
        answer.clear();
        form2->save_picture();
        return proposals.isEmpty() ? QString() : QFileInfo(proposals.last()).fileName();
    }

  private slots:
    void init() {
        form1 = std::make_unique<TForm1>();
        form2 = std::make_unique<TForm2>(*form1);
        form1->attach_graphics(*form2);
        errors.clear();
        form1->set_error_reporter([this](const QString& text) { errors << text; });
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        proposals.clear();
        answer.clear();
        failures.clear();
        form2->set_file_chooser([this](const QString& proposed) {
            proposals << proposed;
            return answer;
        });
        form2->set_failure_reporter([this](const QString& text) { failures << text; });
    }

    void cleanup() {
        // Unlock what a test locked, so that the folder can go.
        QDirIterator it(folder->path(), QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        folder.reset();
        form2.reset();
        form1.reset();
    }

    void menuAndShortcutsOfferOpenCopySaveDataFigureAndLive() {
        QStringList texts, keys;
        for (const QAction* action : form2->actions()) {
            texts << action->text();
            keys << action->shortcut().toString();
        }
        QCOMPARE(texts, QStringList({"Open Samples…", "Spread", "Boundary", "Copy Picture",
                                     "Save Picture As…", "Export Figure…", "Copy Data",
                                     "Save Data As…", "Figure", "Histogram Beneath",
                                     "Kernels Beneath", "Cumulative Distribution", "Bands",
                                     "SiZer Map", "Modes", "Live", "Help"}));
        QCOMPARE(keys,
                 QStringList({"Ctrl+O", "", "", "Ctrl+C", "Ctrl+S", "Ctrl+E", "", "Ctrl+Shift+S",
                              "Ctrl+G", "", "", "", "", "", "", "Ctrl+L", "F1"}));

        form2->show();
        QApplication::setActiveWindow(form2.get());
        QVERIFY(QTest::qWaitForWindowActive(form2.get()));

        draw_fixture();
        QTest::keyClick(form2.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(proposals.size(), 1);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(form2.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(difference(QGuiApplication::clipboard()->image()), QString());

        // A right click on the picture opens the window's menu.
        QStringList shown;
        QTimer::singleShot(0, this, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions())
                    shown << action->text();
                menu->close();
            }
        });
        const QPoint inside(100, 100);
        QContextMenuEvent click(QContextMenuEvent::Mouse, inside,
                                form2->Image1->mapToGlobal(inside));
        QApplication::sendEvent(form2->Image1, &click);
        QCOMPARE(shown, texts);
    }

    // The data entries wait for a picture with curves, whose table is more
    // than a header: not at start, nor after a display with no box ticked.
    void dataEntriesAreOfferedWhileThePictureHasCurves() {
        const auto offered = [this] {
            QStringList entries;
            for (const QAction* action : form2->actions())
                if (action->text().contains("Data") && action->isEnabled())
                    entries << action->text();
            return entries;
        };
        const QStringList both{"Copy Data", "Save Data As…"};
        QCOMPARE(offered(), QStringList());
        form1->Button5->click();
        form1->Button6->click();
        QCOMPARE(offered(), both);
        for (QCheckBox* box : form1->derived_boxes())
            box->setChecked(false);
        form1->Button6->click();
        QVERIFY(picture().curves().empty());
        QCOMPARE(offered(), QStringList());
        form1->CheckBox4->setChecked(true);
        form1->Button6->click();
        QCOMPARE(offered(), both);
        QCOMPARE(errors, QStringList());
    }

    void copyPutsThePictureOnTheClipboard() {
        draw_fixture();
        form2->copy_picture();
        QCOMPARE(difference(QGuiApplication::clipboard()->image()), QString());
    }

    // The saved table reads back to the record: a row per column the curves
    // reach, each value the same double; the clipboard holds it tab-separated.
    void savedDataReadsBackAsTheRecord() {
        form1->CheckBox3->setChecked(true);
        form1->Button5->click();
        form1->Button6->click();
        answer = folder->filePath("numbers.csv");
        form2->save_data();
        QCOMPARE(failures, QStringList());
        QCOMPARE(QFileInfo(proposals.last()).fileName(),
                 QString("kernova-monte-carlo-two-peaks.csv"));
        QFile file(answer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());  // the last line ends too
        QCOMPARE(lines.takeFirst(), QByteArray("column,x,density,running_spread\r"));
        const auto& curves = picture().curves();
        QCOMPARE(lines.size(), 532);
        for (int g = 0; g < 532; ++g) {
            const QList<QByteArray> cells = lines[g].chopped(1).split(',');
            const auto real = [](const QByteArray& cell) {
                double v = 0;
                std::from_chars(cell.data(), cell.data() + cell.size(), v);
                return v;
            };
            QCOMPARE(cells.size(), 4);
            QCOMPARE(cells[0].toInt(), g);
            QCOMPARE(real(cells[1]), curves[0].points[g].x);
            QCOMPARE(real(cells[2]), curves[0].points[g].value);
            QCOMPARE(real(cells[3]), curves[1].points[g].value);
        }
        form2->copy_data();
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(),
                 QByteArray(text).replace(',', '\t').replace("\r\n", "\n"));
    }

    void savedFileHoldsEveryPixelOfThePicture() {
        draw_fixture();
        // An earlier file of that name: the dialog has confirmed replacing it.
        answer = folder->filePath("picture.png");
        write_file(answer, "earlier");
        form2->save_picture();
        QCOMPARE(failures, QStringList());
        QImage saved(answer);
        QCOMPARE(difference(saved), QString());
        QCOMPARE(files_below(folder->path()).keys(), QStringList({"picture.png"}));

        QCOMPARE(proposed_name(), QString("kernova.png"));
        QCOMPARE(QFileInfo(proposals.last()).absolutePath(), folder->path());
        QCOMPARE(files_below(folder->path()).keys(), QStringList({"picture.png"}));
    }

    void aFailedWriteLeavesEverythingAsItWas_data() {
        QTest::addColumn<QString>("target");  // below the temporary folder
        QTest::addColumn<qint64>("room");     // bytes the disk takes; -1 as many as written
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing")
            << "missing/kernova.png" << qint64{-1} << qt_error_string(ENOENT);
        QTest::newRow("the data, folder missing")
            << "missing/kernova.csv" << qint64{-1} << qt_error_string(ENOENT);
        // No user writes below a file, or into a folder as a file.
        QTest::newRow("a file where the folder should be")
            << "file/kernova.png" << qint64{-1} << qt_error_string(ENOTDIR);
        QTest::newRow("the data, a file where the folder should be")
            << "file/kernova.csv" << qint64{-1} << qt_error_string(ENOTDIR);
        QTest::newRow("a folder where the file should be")
            << "folder" << qint64{-1} << QString("Filename refers to a directory");
        // A link whose target's folder is missing: no file is made anywhere.
        QTest::newRow("a link that leads nowhere")
            << "gone.png" << qint64{-1}
            << QString("the symbolic link's target \"gone/x.png\" cannot be resolved: ") +
                   qt_error_string(ENOENT);
        // A write that fails part-way must not have touched the earlier file.
        QTest::newRow("a full disk with an earlier file")
            << "full/kernova.png" << qint64{100} << qt_error_string(EFBIG);
        QTest::newRow("the data, a full disk with an earlier file")
            << "full/kernova.csv" << qint64{100} << qt_error_string(EFBIG);
        // Where a read-only folder binds, a save must not write over the earlier
        // file in place instead.
        if (read_only_folders_bind()) {
            QTest::newRow("unwritable folder with an earlier file")
                << "locked/kernova.png" << qint64{-1} << qt_error_string(EACCES);
            QTest::newRow("the data, unwritable folder with an earlier file")
                << "locked/kernova.csv" << qint64{-1} << qt_error_string(EACCES);
        }
    }

    void aFailedWriteLeavesEverythingAsItWas() {
        QFETCH(QString, target);
        QFETCH(qint64, room);
        QFETCH(QString, reason);
        write_file(folder->filePath("file"), "a file");
        QDir(folder->path()).mkdir("folder");
        QVERIFY(QFile::link("gone/x.png", folder->filePath("gone.png")));
        for (const QString sub : {"full", "locked"}) {
            QDir(folder->path()).mkdir(sub);
            write_file(folder->filePath(sub + "/kernova.png"), "earlier");
            write_file(folder->filePath(sub + "/kernova.csv"), "earlier");
        }
        QFile::setPermissions(folder->filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);

        const bool data = target.endsWith(".csv");
        if (data)
            form1->Button5->click();  // curves to write
        else
            draw_fixture();
        const std::vector<canvas::Colour> pixels(picture().bits(), picture().bits() + 532 * 286);
        const auto files = files_below(folder->path());
        answer = folder->filePath(target);
        {
            const FullDisk disk(room);
            QVERIFY(room < 0 || disk.set());
            if (data)
                form2->save_data();
            else
                form2->save_picture();
        }

        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(QDir::toNativeSeparators(answer)), qPrintable(failures[0]));
        QVERIFY2(failures[0].endsWith(reason), qPrintable(failures[0]));
        QCOMPARE(files_below(folder->path()), files);
        QVERIFY(std::equal(pixels.begin(), pixels.end(), picture().bits()));
        // The next proposal stays where the last good save went.
        QCOMPARE(QFileInfo(proposals.last()).absolutePath(), QDir::homePath());
    }

    void proposedNameFollowsThePageAndItemOfTheLastAction_data() {
        QTest::addColumn<int>("page");  // -1: no action yet
        QTest::addColumn<int>("item");  // -1: none chosen
        QTest::addColumn<QString>("name");
        QTest::newRow("before any action") << -1 << -1 << "kernova.png";
        QTest::newRow("Monte Carlo, Two peaks") << 1 << 0 << "kernova-monte-carlo-two-peaks.png";
        QTest::newRow("Monte Carlo, More peaks") << 1 << 1 << "kernova-monte-carlo-more-peaks.png";
        QTest::newRow("Discrete, no item") << 0 << -1 << "kernova-discrete.png";
        QTest::newRow("Discrete, Linear Density")
            << 0 << 2 << "kernova-discrete-linear-density.png";
        QTest::newRow("Discrete, Guitar Stops") << 0 << 4 << "kernova-discrete-guitar-stops.png";
        QTest::newRow("Continuous, (Bopp) Electron")
            << 2 << 4 << "kernova-continuous-bopp-electron.png";
    }

    void proposedNameFollowsThePageAndItemOfTheLastAction() {
        QFETCH(int, page);
        QFETCH(int, item);
        QFETCH(QString, name);
        if (page >= 0) {
            form1->PageControl1->setCurrentIndex(page);
            RadioGroup* groups[] = {form1->RadioGroup2, form1->RadioGroup1, form1->RadioGroup3};
            groups[page]->setItemIndex(item);
            form1->run_action(ActionKind::reading,
                              [this] { picture().set_pixel(0, 0, canvas::kBlack); });
            // What the user looks at later does not rename what was drawn.
            form1->PageControl1->setCurrentIndex((page + 1) % 3);
        }
        QCOMPARE(proposed_name(), name);
        QCOMPARE(QFileInfo(proposals.last()).absolutePath(), QDir::homePath());
        QCOMPARE(files_below(folder->path()).size(), 0);
    }

    void monteCarloMethodNamesItsPicture() {
        form1->Button5->click();
        QCOMPARE(proposed_name(), QString("kernova-monte-carlo-two-peaks.png"));
    }

    // Own samples are named after their file.
    void ownSamplesNameThePictureAfterTheirFile() {
        const QString path = folder->filePath("Waiting Times.csv");
        write_file(path, "4\n9\n");
        form1->load_file(path, {});
        QCOMPARE(errors, QStringList());
        QCOMPARE(proposed_name(), QString("kernova-monte-carlo-waiting-times.png"));
        form1->Button6->click();
        QCOMPARE(proposed_name(), QString("kernova-monte-carlo-waiting-times.png"));
        form1->Button5->click();
        QCOMPARE(proposed_name(), QString("kernova-monte-carlo-two-peaks.png"));
    }

    // The name goes with what the picture shows: an action that leaves the
    // picture as it was, failed or not, leaves the name as it was too.
    void anActionThatDrawsNothingKeepsTheName() {
        form1->Button5->click();
        form1->PageControl1->setCurrentWidget(form1->TabSheet1);
        form1->RadioGroup2->setItemIndex(2);
        form1->SpinEdit3->setValue(-1);  // its set-up fails before anything is drawn
        form1->Button2->click();
        QCOMPARE(errors, QStringList({"Range check error"}));
        form1->run_action(ActionKind::reading, [] {});
        QCOMPARE(proposed_name(), QString("kernova-monte-carlo-two-peaks.png"));
    }

    void theStandardDialogProposesTheNameAndAsksBeforeReplacing() {
        form2 = std::make_unique<TForm2>(*form1);  // with its own dialog
        form1->attach_graphics(*form2);
        QString seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen = QStringList({dialog->acceptMode() == QFileDialog::AcceptSave ? "save" : "open",
                                dialog->testOption(QFileDialog::DontConfirmOverwrite)
                                    ? "replaces silently"
                                    : "asks before replacing",
                                QFileInfo(dialog->selectedFiles().value(0)).fileName(),
                                dialog->defaultSuffix()})
                       .join(' ');
            dialog->reject();
            poll.stop();
        });
        poll.start(10);
        form2->save_picture();
        QCOMPARE(seen, QString("save asks before replacing kernova.png png"));
    }

    // Ctrl+G switches the view from either window; the Figure can be resized
    // and maximised, and back in the Picture the window has the client size
    // and shows the pixels it had before, exactly.
    void figureViewTogglesAndThePictureComesBackExactly() {
        QVERIFY(form2->figure_action->isCheckable());
        QVERIFY(!form2->figure_action->isChecked());  // the Picture at first
        QVERIFY(form1->actions().contains(form2->figure_action));
        form1->Button5->click();
        form2->show();
        QApplication::setActiveWindow(form2.get());
        QVERIFY(QTest::qWaitForWindowActive(form2.get()));
        const QSize client = form2->size();
        const QImage shown = form2->grab().toImage();
        QCOMPARE(client, QSize(532, 286));
        QCOMPARE(form2->minimumSize(), form2->maximumSize());

        QTest::keyClick(form2.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(form2->figure_action->isChecked());
        QVERIFY(form2->showing_figure());
        QVERIFY(!form2->Image1->isVisible());
        QVERIFY(form2->windowFlags() & Qt::WindowMaximizeButtonHint);
        form2->resize(1000, 640);
        QCOMPARE(form2->size(), QSize(1000, 640));
        QCOMPARE(form2->figure_view->size(), QSize(1000, 640));
        const QImage figure = form2->grab().toImage();
        QVERIFY(figure.size() != shown.size());
        QVERIFY(!form2->figure_view->shown().panels.empty());

        form1->show();
        QApplication::setActiveWindow(form1.get());
        QVERIFY(QTest::qWaitForWindowActive(form1.get()));
        QTest::keyClick(form1.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(!form2->figure_action->isChecked());
        QVERIFY(!form2->showing_figure());
        QVERIFY(!(form2->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form2->size(), client);
        QCOMPARE(form2->minimumSize(), form2->maximumSize());
        QCOMPARE(form2->grab().toImage(), shown);
        QCOMPARE(difference(form2->Image1->image()), QString());

        // The Figure comes back no larger than it was left, whole on the
        // screen and clear of the main window, which stays on top.
        form2->figure_action->trigger();
        const QRect area = form2->screen()->availableGeometry();
        QCOMPARE(form2->size().boundedTo(QSize(1000, 640)), form2->size());
        QVERIFY(area.contains(form2->geometry().marginsAdded(frame_room)));
        QVERIFY(!form2->geometry().marginsAdded(frame_room).intersects(form1->frameGeometry()));
        form2->showMaximized();
        form2->figure_action->trigger();
        QCOMPARE(form2->size(), client);
        QCOMPARE(form2->grab().toImage(), shown);
    }

    // A loaded file's figure stands on its declared support in its units,
    // the density's panel first, evaluated from the estimate at the figure's
    // own resolution, the samples as its rug, the spread exactly as chosen.
    void figureOfLoadedSamplesIsInTheFilesUnits() {
        const QString path = folder->filePath("waits.csv");
        write_file(path, "waiting (min)\n3.5\n0.25\nNA\n1\n7\n2.75\n");
        SamplesOptions options{"", {}, 0.0, 8.0};
        options.spread_value = 0.75;
        QCOMPARE(form1->load_file(path, options), std::nullopt);
        form1->CheckBox3->setChecked(true);  // the running spread beside the density
        form1->Button6->click();
        QCOMPARE(errors, QStringList());

        const figure::Figure figure = figure_of(picture(), form2->shown());
        QCOMPARE(figure.x_lo, 0.0);
        QCOMPARE(figure.x_hi, 8.0);
        QVERIFY2(QString::fromStdString(figure.x_title).startsWith("waiting (min)"),
                 figure.x_title.c_str());
        QCOMPARE(figure.rug, (std::vector<double>{0.25, 1, 2.75, 3.5, 7}));
        QCOMPARE(figure.spread, std::optional<double>(0.75));
        const QString title = QString::fromStdString(figure.title);
        for (const char* part :
             {"waits.csv", "n = 5", "missing 1", "reflected at 0 and 8", "σ = 0.75 min"})
            QVERIFY2(title.contains(part), qPrintable(title));

        QStringList panels;
        for (const figure::Panel& panel : figure.panels) {
            QStringList names;
            for (const figure::Series& series : panel.series) {
                names << QString::fromStdString(series.name);
                QCOMPARE(series.x.size(), std::size_t(2000));
                QCOMPARE(series.x.front(), 0.0);
                QCOMPARE(series.x.back(), 8.0);
            }
            panels << names.join(",") + ": " + QString::fromStdString(panel.y_title);
        }
        QCOMPARE(panels,
                 QStringList({"density: density (1/min)", "running spread: variance (min²)"}));
        const figure::Series& density = figure.panels[0].series[0];
        QCOMPARE(density.colour, figure::print_colours[montecarlo::derived_functions[0].colour]);
        oracle::EstimateCase reflected{{3.5, 0.25, 1, 7, 2.75}, 0.75, 0.0, 8.0};
        const auto want = oracle::estimate_at(reflected, density.x);
        const figure::Series& spread = figure.panels[1].series[0];
        for (const auto& [series, type] : {std::pair{&density, 0}, std::pair{&spread, 2}}) {
            const std::string off = test_support::departure(series->y, want, type, 0.75);
            QVERIFY2(off.empty(), off.c_str());
        }
        // Reflected at both ends, the density per minute integrates to 1 over the support.
        double integral = 0;
        for (std::size_t i = 1; i < density.x.size(); ++i)
            integral += (density.x[i] - density.x[i - 1]) * (density.y[i] + density.y[i - 1]) / 2;
        QVERIFY2(std::abs(integral - 1) < 1e-5, qPrintable(QString::number(integral)));

        // The readout gives each curve at the point nearest the cursor's x.
        const QString readout = figure_readout(figure, density.x[200] + 1e-4);
        for (const auto& [name, value] : {std::pair{"density = ", density.y[200]},
                                          std::pair{"running spread = ", spread.y[200]}})
            QVERIFY2(readout.contains(name + QString::number(value, 'g', 6)), qPrintable(readout));

        // The view reads the cursor's x back through the layout's plotting area.
        form2->figure_action->setChecked(true);
        const QSize size = form2->size();
        const figure::Scene scene =
            figure::lay_out(form2->figure_view->shown(), size.width(), size.height(),
                            figure_text_width(form2->figure_view));
        QCOMPARE(form2->figure_view->size(), size);
        QVERIFY(!scene.panels.empty());
        QCOMPARE(form2->figure_view->x_at(scene.panels[0].left), 0.0);
        QCOMPARE(form2->figure_view->x_at(scene.panels[0].right), 8.0);
    }

    // A spread narrower than the figure's step would put the peaks of
    // rounded values between its points, and draw them too low: the distinct
    // values in view are points too, each peak at its height, and with
    // more of them than points the grid stays as it is.
    void ownSamplesFigureHoldsThePeaksOfANarrowSpread() {
        const QString path = folder->filePath("lengths.txt");
        QByteArray text;
        std::vector<double> values;
        for (int i = 0; i < 400; ++i) {
            const int length = 1 + (i * 7) % 13;
            values.push_back(length);
            text += QByteArray::number(length) + '\n';
        }
        write_file(path, text);
        SamplesOptions options;
        options.spread_value = 0.01;
        QCOMPARE(form1->load_file(path, options), std::nullopt);
        form1->Button6->click();
        QCOMPARE(errors, QStringList());
        const figure::Figure figure = own_figure(form2->shown(), 0.5, 13.5, 200);
        const figure::Series& density = figure.panels.at(0).series.at(0);
        QCOMPARE(density.x.size(), std::size_t(200 + 13));
        QVERIFY(std::is_sorted(density.x.begin(), density.x.end()));
        const auto want = oracle::estimate_at({values, 0.01}, density.x);
        for (int length = 1; length <= 13; ++length) {
            const auto at = std::find(density.x.begin(), density.x.end(), length);
            QVERIFY2(at != density.x.end(), qPrintable(QString("no point at %1").arg(length)));
            const std::size_t i = static_cast<std::size_t>(at - density.x.begin());
            QVERIFY(std::abs(density.y[i] - static_cast<double>(want[i].density)) <=
                    1e-12 * static_cast<double>(want[i].density));
        }
        // Thirteen values and six points: the points alone.
        QCOMPARE(own_figure(form2->shown(), 0.5, 13.5, 6).panels.at(0).series.at(0).x,
                 estimate::even_points(0.5, 13.5, 6));
    }

    // The menu's additions to own samples: offered only for them; the
    // kernels, one per sample, add up to the density of the direct sum at
    // the figure's points and follow the spread as it moves; the histogram
    // takes their place; the cumulative distribution is its panel from 0 to
    // 1 with its quartiles marked, and the data's column cdf, both the sum
    // of normal distributions with the images at the bound. Rounded values,
    // a point mass and values on the bound.
    void ownSamplesAdditionsFollowTheMenuAndTheSpread() {
        QVERIFY(!form2->cdf_action->isEnabled());
        QVERIFY(!form2->kernels_action->isEnabled());
        const QString path = folder->filePath("rounded.txt");
        QByteArray text;
        std::vector<double> values;
        for (int i = 0; i < 40; ++i) {
            const double v = i < 8 ? 0.0 : i < 20 ? 2.5 : std::round((i * 37 % 23) / 2.0) / 2;
            values.push_back(v);
            text += QByteArray::number(v) + '\n';
        }
        write_file(path, text);
        SamplesOptions options;
        options.spread_value = 0.5;
        options.from = 0.0;
        QCOMPARE(form1->load_file(path, options), std::nullopt);
        form1->Button6->click();
        QCOMPARE(errors, QStringList());
        QVERIFY(form2->cdf_action->isEnabled());
        form2->kernels_action->trigger();
        form2->cdf_action->trigger();
        const oracle::EstimateCase reflected{values, 0.5, 0.0, std::nullopt};
        for (const double spread : {0.5, 0.8}) {
            form1->set_own_spread(spread);
            form1->Button6->click();
            oracle::EstimateCase c = reflected;
            c.sigma = spread;
            const figure::Figure figure = own_figure(form2->shown(), 0.0, 12.0, 300);
            QCOMPARE(figure.panels.size(), std::size_t(2));
            const std::vector<figure::Series>& beneath = figure.panels[0].series;
            QCOMPARE(beneath.size(), values.size() + 1);
            QCOMPARE(beneath.back().name, std::string("density"));
            const std::vector<double>& x = beneath.back().x;
            const auto want = oracle::estimate_at(c, x);
            for (std::size_t j = 0; j < x.size(); ++j) {
                long double sum = 0;
                for (std::size_t k = 0; k + 1 < beneath.size(); ++k)
                    sum += beneath[k].y.at(j);
                const auto density = static_cast<double>(want[j].density);
                QVERIFY2(std::abs(static_cast<double>(sum) - density) <= 1e-12 * density,
                         qPrintable(QString("spread %1 at x = %2").arg(spread).arg(x[j])));
            }
            const figure::Panel& cdf = figure.panels[1];
            QCOMPARE(cdf.baseline, figure::Panel::Baseline::unit);
            QCOMPARE(cdf.series.size(), std::size_t(4));
            const auto F = oracle::cumulative_at(c, cdf.series[0].x);
            for (std::size_t j = 0; j < F.size(); ++j)
                QVERIFY(std::abs(cdf.series[0].y[j] - static_cast<double>(F[j])) <= 1e-12);
            for (std::size_t m = 1; m < 4; ++m) {
                QVERIFY(cdf.series[m].mark);
                const double q = cdf.series[m].x.at(0), p = cdf.series[m].y.at(1);
                const auto at = oracle::cumulative_at(c, std::vector{std::nextafter(q, -1.0), q});
                QVERIFY2(at[0] <= p + 1e-12 && at[1] >= p - 1e-12, cdf.series[m].name.c_str());
            }
        }
        // The data give the cumulative distribution as its own column.
        form2->set_data_points(50);
        const std::string table = form2->data_table(table_writer::csv);
        std::istringstream lines(table);
        std::string line;
        std::getline(lines, line);
        QVERIFY2(line.ends_with(",cdf\r"), line.c_str());
        oracle::EstimateCase c = reflected;
        c.sigma = 0.8;
        while (std::getline(lines, line)) {
            const QStringList cells = QString::fromStdString(line).trimmed().split(',');
            const double x = cells.front().toDouble(), F = cells.back().toDouble();
            const long double want = oracle::cumulative_at(c, std::vector{x})[0];
            QVERIFY2(std::abs(F - static_cast<double>(want)) <= 1e-12, line.c_str());
        }
        // The histogram beneath in the kernels' place.
        form2->histogram_action->trigger();
        QVERIFY(!form2->kernels_action->isChecked());
        const figure::Figure figure = own_figure(form2->shown(), 0.0, 12.0, 300);
        QCOMPARE(figure.panels[0].series.size(), std::size_t(2));
        QCOMPARE(figure.panels[0].series[0].name, std::string("histogram"));

        // More samples than kernels are drawn for: the entry says the limit
        // and is unticked, not left on where it cannot be changed.
        form2->kernels_action->trigger();
        QByteArray many;
        for (int i = 0; i <= 300; ++i)
            many += QByteArray::number(i % 17) + '\n';
        write_file(folder->filePath("many.txt"), many);
        QCOMPARE(form1->load_file(folder->filePath("many.txt"), {}), std::nullopt);
        form1->Button6->click();
        QVERIFY(!form2->kernels_action->isEnabled());
        QVERIFY(!form2->kernels_action->isChecked());
        QCOMPARE(form2->kernels_action->text(), QString("Kernels Beneath (up to 300 samples)"));
        QCOMPARE(own_figure(form2->shown(), 0.0, 16.0, 100).panels[0].series.size(),
                 std::size_t(1));
    }

    // Bands, the SiZer map and the modes from the menu: the bands and the
    // mode marks follow the spread; the map is worked out beside the
    // window's thread and kept while the samples and boundary stay, a click
    // on its row sets the spread there and hovering names the cell; Cancel
    // stops a long one and keeps nothing.
    void studiesFollowTheMenuTheSpreadAndTheMap() {
        QVERIFY(!form2->bands_action->isEnabled());
        const QString path = folder->filePath("twin.txt");
        QByteArray text;
        std::vector<double> values;
        for (int i = 0; i < 60; ++i) {
            const double v = (i % 2 ? 6.0 : 0.0) + std::sin(i * 1.7) * 1.3;
            values.push_back(v);
            text += QByteArray::number(v, 'g', 17) + '\n';
        }
        write_file(path, text);
        SamplesOptions options;
        options.spread_value = 0.6;
        QCOMPARE(form1->load_file(path, options), std::nullopt);
        form1->Button6->click();
        form2->figure_action->setChecked(true);
        QVERIFY(form2->bands_action->isEnabled());
        form2->bands_action->trigger();
        form2->modes_action->trigger();
        QCOMPARE(form2->additions().bands, FigureAdditions::Bands::pointwise);
        // The band at each spread: f -/+ 1.96 se of the kernels, from their direct sum.
        for (const double spread : {0.6, 1.1}) {
            form1->set_own_spread(spread);
            form1->Button6->click();
            const figure::Figure figure = own_figure(form2->shown(), -2.0, 8.0, 41);
            const figure::Panel& density = figure.panels.at(0);
            QCOMPARE(density.bands.size(), std::size_t(1));
            const figure::Band& band = density.bands[0];
            const figure::Series& curve = density.series.at(0);
            for (std::size_t j = 0; j < band.x.size(); j += 8) {
                long double sum = 0, square = 0, ess = 0;
                for (const double v : values) {
                    const long double u = (band.x[j] - v) / spread;
                    const long double g = std::exp(-u * u / 2) / (spread * 2.5066282746310002L);
                    sum += g, square += g * g, ess += std::exp(-u * u / 2);
                }
                const long double n = values.size(), f = sum / n;
                const double se = static_cast<double>(std::sqrt((square / n - f * f) / n));
                if (ess < 5) {
                    QVERIFY(std::isnan(band.upper[j]));
                    continue;
                }
                QVERIFY2(
                    std::abs(band.upper[j] - curve.y[j] - 1.959963984540054 * se) <= 1e-9 * se &&
                        std::abs(curve.y[j] - band.lower[j] - 1.959963984540054 * se) <= 1e-9 * se,
                    qPrintable(QString("spread %1 at %2").arg(spread).arg(band.x[j])));
            }
            // The modes marked on the density where its slope turns.
            const estimate::TurningPoints turning = estimate::turning_points(
                *form1->own_samples()->set, spread, {}, form1->own_samples()->shown_range().first,
                form1->own_samples()->shown_range().second);
            std::vector<double> marked;
            for (const figure::Series& series : density.series)
                if (series.mark && series.name == "mode") marked.push_back(series.x.at(0));
            QCOMPARE(marked, turning.modes);
        }

        // The map: worked out beside the window's thread, then under the density.
        form2->sizer_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(form2->studies_job->settled(), 60000);
        const std::shared_ptr<const Studies> studies = form2->additions().studies;
        QVERIFY(studies && studies->map);
        const estimate::SizerMap& map = *studies->map;
        QCOMPARE(map.rows.size(), std::size_t(estimate::default_sizer_spreads));
        QCOMPARE(studies->critical.size(), std::size_t(estimate::most_critical_modes));
        FigureView* view = form2->figure_view;
        QVERIFY(view->wait_for_view(10000));
        QCOMPARE(view->shown().panels.size(), std::size_t(2));
        QVERIFY(view->shown().panels[1].map.has_value());
        // A new spread keeps the map; its row is marked.
        form1->set_own_spread(0.6);
        form1->Button6->click();
        QCOMPARE(form2->additions().studies, studies);
        QVERIFY(!form2->studies_job->running());
        QVERIFY(view->wait_for_view(10000));
        const auto row_mark = std::find_if(
            view->shown().panels[1].series.begin(), view->shown().panels[1].series.end(),
            [](const figure::Series& s) { return s.name == "spread shown"; });
        QVERIFY(row_mark != view->shown().panels[1].series.end());
        QCOMPARE(row_mark->y.at(0), std::log(0.6));

        // A click on row 20 sets its spread; hovering names the cell.
        const figure::Scene scene =
            figure::lay_out(view->shown(), view->width(), view->height(), figure_text_width(view));
        const figure::PanelArea& area = scene.panels.at(1);
        const std::size_t row = 20, column = map.x.size() / 3;
        const double y = area.bottom - (std::log(map.rows[row].spread) - area.y_lo) /
                                           (area.y_hi - area.y_lo) * (area.bottom - area.top);
        const double x = area.left + (map.x[column] - area.x_lo) / (area.x_hi - area.x_lo) *
                                         (area.right - area.left);
        const auto point = view->map_point(QPointF(x, y));
        QVERIFY(point.has_value());
        const std::string words =
            map_cell_words(map, form1->own_samples()->origin, point->first, point->second);
        QVERIFY2(words.ends_with(std::string(": ") +
                                 estimate::trend_name(map.of, map.rows[row].trend[column])),
                 words.c_str());
        QTest::mouseClick(
            view, Qt::LeftButton, {},
            QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
        QCOMPARE(form1->own_samples()->spread, map.rows[row].spread);
        QCOMPARE(form2->additions().studies, studies);
        // Live off, the figure is drawn again at the spread chosen.
        QVERIFY(!form1->live_action->isChecked());
        QVERIFY(view->wait_for_view(10000));
        const auto& shown_marks = view->shown().panels[1].series;
        const auto chosen_mark =
            std::find_if(shown_marks.begin(), shown_marks.end(),
                         [](const figure::Series& s) { return s.name == "spread shown"; });
        QVERIFY(chosen_mark != shown_marks.end());
        QCOMPARE(chosen_mark->y.at(0), std::log(map.rows[row].spread));

        // Other samples: worked out anew; a long one is cancelled and leaves none.
        QByteArray many;
        for (int i = 0; i < 3000; ++i)
            many += QByteArray::number(std::sin(i * 0.37) * 5 + (i % 3), 'g', 17) + '\n';
        write_file(folder->filePath("many.txt"), many);
        FigureAdditions slow = form2->additions();
        slow.sizer_spreads = 1000;
        form2->set_additions(slow);
        QCOMPARE(form1->load_file(folder->filePath("many.txt"), {}), std::nullopt);
        form1->Button6->click();
        QVERIFY(form2->studies_job->running());
        form2->studies_progress->cancel_button()->click();
        QVERIFY(!form2->studies_job->running());
        QTRY_VERIFY_WITH_TIMEOUT(form2->studies_job->settled(), 10000);
        QVERIFY(!studies_hold(*form1->own_samples(), form2->additions(),
                              form2->additions().studies.get()));
        QCOMPARE(form2->additions().studies, studies);  // of the samples before, unused
        QVERIFY(
            own_figure(form2->shown(), -5.0, 7.0, 50).note.find("SiZer map is being worked out") !=
            std::string::npos);
    }

    // Own samples' Figure is evaluated anew for each view, at a point per
    // device pixel of its width: zoomed in, with the wheel too, its curves
    // are the estimate over the view, and Home shows the whole range again.
    void ownSamplesFigureIsEvaluatedForEachView() {
        const QString path = folder->filePath("waits.csv");
        write_file(path, "waiting (min)\n3.5\n0.25\nNA\n1\n7\n2.75\n");
        SamplesOptions options;
        options.spread_value = 0.3;
        QCOMPARE(form1->load_file(path, options), std::nullopt);
        for (QCheckBox* box : form1->derived_boxes())
            box->setChecked(true);
        form1->Button6->click();
        QCOMPARE(errors, QStringList());
        form2->figure_action->setChecked(true);
        FigureView* view = form2->figure_view;
        const auto shows_the_estimate = [&](double lo, double hi) -> QString {
            const figure::Figure& shown = view->shown();
            const int points =
                static_cast<int>(std::ceil(view->width() * view->devicePixelRatioF()));
            if (shown.panels.size() != 5) return "panels: " + QString::number(shown.panels.size());
            const oracle::EstimateCase c{{3.5, 0.25, 1, 7, 2.75}, 0.3};
            for (std::size_t type = 0; type < 5; ++type) {
                const figure::Series& series = shown.panels[type].series.at(0);
                if (series.x.size() != static_cast<std::size_t>(points) || series.x.front() != lo ||
                    series.x.back() != hi)
                    return QString("%1 points from %2 to %3")
                        .arg(series.x.size())
                        .arg(series.x.front(), 0, 'g', 17)
                        .arg(series.x.back(), 0, 'g', 17);
                const std::string off = test_support::departure(
                    series.y, oracle::estimate_at(c, series.x), static_cast<int>(type), 0.3);
                if (!off.empty()) return QString::fromStdString(off);
            }
            return {};
        };
        QVERIFY(view->wait_for_view(10000));
        const double lo = static_cast<double>(0.25 - 3.0L * 0.3),
                     hi = static_cast<double>(7 + 3.0L * 0.3);
        QCOMPARE(view->view_range(), std::pair(lo, hi));
        QString off = shows_the_estimate(lo, hi);
        QVERIFY2(off.isEmpty(), qPrintable(off));

        view->set_view_range(2.0, 4.0);
        QVERIFY(view->wait_for_view(10000));
        QVERIFY2((off = shows_the_estimate(2.0, 4.0)).isEmpty(), qPrintable(off));
        QCOMPARE(view->shown().rug, (std::vector<double>{2.75, 3.5}));

        // A notch of the wheel zooms in about the cursor's x.
        const QPointF middle(view->width() / 2.0, view->height() / 2.0);
        const double under = view->x_at(middle.x());
        QWheelEvent wheel(middle, view->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QVERIFY(view->wait_for_view(10000));
        const auto [zoomed_lo, zoomed_hi] = view->view_range();
        QVERIFY2(zoomed_hi - zoomed_lo < 2.0 && zoomed_lo < under && under < zoomed_hi,
                 qPrintable(QString("%1 to %2").arg(zoomed_lo).arg(zoomed_hi)));
        QVERIFY2((off = shows_the_estimate(zoomed_lo, zoomed_hi)).isEmpty(), qPrintable(off));

        QTest::keyClick(view, Qt::Key_Home);
        QVERIFY(view->wait_for_view(10000));
        QCOMPARE(view->view_range(), std::pair(lo, hi));
        QVERIFY2((off = shows_the_estimate(lo, hi)).isEmpty(), qPrintable(off));
        QCOMPARE(view->source_error(), QString());

        // The density and the running spread stand on zero, the derivatives
        // lie symmetric about it, the running mean spans its values.
        QStringList baselines;
        for (const figure::Panel& panel : view->shown().panels) {
            const char* words[] = {"automatic", "zero", "symmetric"};
            baselines << QString::fromStdString(panel.series.at(0).name) + ": " +
                             words[static_cast<int>(panel.baseline)];
        }
        QCOMPARE(baselines,
                 QStringList({"density: zero", "running mean: automatic", "running spread: zero",
                              "first derivative: symmetric", "second derivative: symmetric"}));
        const figure::Scene scene =
            figure::lay_out(view->shown(), 960, 600, figure_text_width(view));
        QCOMPARE(scene.panels.size(), std::size_t(5));
        QCOMPARE(scene.panels[0].y_lo, 0.0);
        QCOMPARE(scene.panels[2].y_lo, 0.0);
        for (const std::size_t i : {3u, 4u})
            QCOMPARE(scene.panels[i].y_lo, -scene.panels[i].y_hi);
    }

    // Own samples' data are their curves drawn, evaluated at the points asked
    // for (one per picture column unless told) evenly over the range drawn,
    // x and every curve in the file's units with the unit in its heading; an
    // empty cell where a curve is undefined; on a log scale ln_x beside x.
    void ownSamplesDataGiveTheCurvesAtThePointsAsked() {
        const QString path = folder->filePath("waits.csv");
        write_file(path, "waiting (min)\n3.5\n0.25\nNA\n1\n7\n2.75\n");
        const std::vector<double> values = {3.5, 0.25, 1, 7, 2.75};
        SamplesOptions options;
        options.spread_value = 0.3;
        options.range = std::pair{-1.0, 9.0};
        QCOMPARE(form1->load_file(path, options), std::nullopt);
        for (QCheckBox* box : form1->derived_boxes())
            box->setChecked(true);
        form1->Button6->click();
        QCOMPARE(errors, QStringList());
        const auto rows_of = [](const std::string& text) {
            std::vector<std::vector<std::optional<double>>> rows;
            std::istringstream lines(text);
            std::string line;
            std::getline(lines, line);  // the heading
            while (std::getline(lines, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                std::vector<std::optional<double>>& cells = rows.emplace_back();
                for (const QString& cell : QString::fromStdString(line).split(','))
                    cells.push_back(cell.isEmpty() ? std::nullopt : std::optional(cell.toDouble()));
            }
            return rows;
        };
        for (const int points : {0, 2, 1000}) {  // 0: as the picture's columns
            form2->set_data_points(points ? std::optional(points) : std::nullopt);
            const std::string text = form2->data_table(table_writer::csv);
            QVERIFY2(text.starts_with("x,density (1/min),running_mean (min),running_spread "
                                      "(min²),first_derivative (1/min²),second_derivative "
                                      "(1/min³)\r\n"),
                     text.c_str());
            const auto rows = rows_of(text);
            const std::size_t count = points ? points : 532;
            QCOMPARE(rows.size(), count);
            std::vector<double> x;
            for (const auto& row : rows)
                x.push_back(*row.at(0));
            QCOMPARE(x.front(), -1.0);
            QCOMPARE(x.back(), 9.0);
            for (std::size_t j = 0; j < count; ++j)
                QVERIFY(std::fabs(x[j] - (-1 + 10.0L * j / (count - 1))) <= 1e-14);
            const auto want = oracle::estimate_at({values, 0.3}, x);
            for (int type = 0; type < 5; ++type) {
                std::vector<double> got;
                for (const auto& row : rows)
                    got.push_back(row.at(type + 1).value_or(std::nan("")));
                const std::string off = test_support::departure(got, want, type, 0.3);
                QVERIFY2(off.empty(), (std::to_string(points) + " points: " + off).c_str());
            }
        }
        form2->set_data_points(std::nullopt);
        form2->copy_data();
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(),
                 QString::fromStdString(form2->data_table(table_writer::csv))
                     .replace(',', '\t')
                     .replace("\r\n", "\n")
                     .toStdString());

        SamplesOptions log;
        log.logarithmic = true;
        log.spread_value = 0.4;
        QCOMPARE(form1->load_file(path, log), std::nullopt);
        form1->Button6->click();
        const std::string text = form2->data_table(table_writer::csv);
        QVERIFY2(text.starts_with("x,ln_x,density per min (1/min),running_mean (ln min),"
                                  "running_spread "
                                  "((ln min)²),first_derivative (1/(ln min)²),second_derivative "
                                  "(1/(ln min)³)\r\n"),
                 text.c_str());
        const auto rows = rows_of(text);
        QCOMPARE(rows.size(), std::size_t(532));
        std::vector<double> logs, ln_x;
        for (const double v : values)
            logs.push_back(std::log(v));
        for (const auto& row : rows)
            ln_x.push_back(*row.at(1));
        QCOMPARE(ln_x.front(), static_cast<double>(std::log(0.25) - 3.0L * 0.4));
        const auto want = oracle::estimate_at({logs, 0.4}, ln_x);
        std::vector<double> per_minute;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            QVERIFY(std::fabs(*rows[j][0] - std::exp(ln_x[j])) <= 1e-15 * *rows[j][0]);
            per_minute.push_back(*rows[j][2] * *rows[j][0]);  // back to the density of ln min
        }
        const std::string off = test_support::departure(per_minute, want, 0, 0.4);
        QVERIFY2(off.empty(), off.c_str());

        // The Picture's readout and the Figure's name the density they give
        // and give the same density per minute at the same x: a figure with
        // a point at column 266's x, and the view's, which is told the origin.
        const QString picture = form2->readout(266);
        const QRegularExpression per_min("density per min = ([^ ]+) 1/min");
        const QRegularExpressionMatch said = per_min.match(picture);
        QVERIFY2(said.hasMatch(), qPrintable(picture));
        QCOMPARE(said.captured(1), QString::number(*rows[266][2], 'g', 6));
        const figure::Figure at = own_figure(form2->shown(), ln_x[266], ln_x[267], 2);
        QCOMPARE(at.panels.at(0).series.at(0).name, std::string("density of ln value"));
        const QString figure = figure_readout(at, ln_x[266], &form2->shown().samples->origin);
        QVERIFY2(figure.contains(said.captured(0) + "<br>"), qPrintable(figure));
        QVERIFY2(figure.contains("density of ln value = " +
                                 QString::number(at.panels[0].series[0].y[0], 'g', 6)),
                 qPrintable(figure));
        QVERIFY2(!figure_readout(at, ln_x[266]).contains("density per"), qPrintable(figure));
        form2->figure_action->setChecked(true);
        const QString view = form2->figure_view->readout(ln_x[266]);
        QVERIFY2(per_min.match(view).hasMatch() && view.contains("density of ln value = "),
                 qPrintable(view));
        form2->figure_action->setChecked(false);
    }

    // Each of the Monte Carlo page's panels chooses its y range by what it
    // shows: from zero for the density and the running spread, about zero
    // for the derivatives, around its values for the running mean; the
    // pages' own curves around their values.
    void monteCarloPanelsTakeTheirBaselineFromTheirCurve() {
        for (QCheckBox* box : form1->derived_boxes())
            box->setChecked(true);
        form1->Button5->click();
        form1->Button6->click();
        QCOMPARE(errors, QStringList());
        const auto baselines = [](const figure::Figure& figure) {
            QStringList seen;
            for (const figure::Panel& panel : figure.panels) {
                const char* words[] = {"automatic", "zero", "symmetric"};
                seen << QString::fromStdString(panel.series.at(0).name) + ": " +
                            words[static_cast<int>(panel.baseline)];
            }
            return seen;
        };
        const figure::Figure figure = figure_of(picture(), form2->shown());
        QCOMPARE(baselines(figure),
                 QStringList({"density: zero", "running mean: automatic", "running spread: zero",
                              "first derivative: symmetric", "second derivative: symmetric"}));
        const figure::Scene scene =
            figure::lay_out(figure, 960, 600, figure_text_width(form2->figure_view));
        QCOMPARE(scene.panels.size(), std::size_t(5));
        QCOMPARE(scene.panels[0].y_lo, 0.0);
        QCOMPARE(scene.panels[2].y_lo, 0.0);
        for (const std::size_t i : {3u, 4u})
            QCOMPARE(scene.panels[i].y_lo, -scene.panels[i].y_hi);
        // In the figure's own face, down to 240 x 160, the derivatives' axes
        // are labelled above and below 0.
        for (const QSize size : {QSize(960, 600), QSize(320, 200), QSize(240, 160)}) {
            const figure::Scene small = figure::lay_out(figure, size.width(), size.height(),
                                                        figure_text_width(form2->figure_view));
            QCOMPARE(small.panels.size(), std::size_t(5));
            for (const std::size_t i : {3u, 4u}) {
                const figure::PanelArea& p = small.panels[i];
                bool above = false, below = false;
                for (const figure::Text& t : small.texts) {
                    const double tick = t.y - 0.35 * t.size;
                    if (t.anchor != figure::Text::Anchor::right || tick < p.top - 1e-9 ||
                        tick > p.bottom + 1e-9)
                        continue;
                    const double value = QString::fromStdString(t.text).toDouble();
                    above = above || value > 0;
                    below = below || value < 0;
                }
                QVERIFY2(above && below, qPrintable(QString("panel %1 at %2 x %3")
                                                        .arg(i)
                                                        .arg(size.width())
                                                        .arg(size.height())));
            }
        }

        form1->RadioGroup3->setItemIndex(0);
        form1->CheckBox8->setChecked(true);
        form1->Button3->click();
        QCOMPARE(errors, QStringList());
        QCOMPARE(baselines(figure_of(picture(), form2->shown())),
                 QStringList({"exact: automatic"}));
    }

    // Export Figure draws the view shown: a zoomed Figure's range, and with
    // a source its curves evaluated there at the export's device pixels, a
    // thousand at least; the whole figure while the Picture is shown.
    void exportFigureDrawsTheViewShown() {
        const QString path = folder->filePath("waits.csv");
        write_file(path, "waiting (min)\n3.5\n0.25\nNA\n1\n7\n2.75\n");
        QCOMPARE(form1->load_file(path, {"", {}, 0.0, 8.0}), std::nullopt);
        form1->Button6->click();
        QCOMPARE(errors, QStringList());
        form2->figure_action->setChecked(true);
        std::optional<FigureExport> choice;
        form2->set_export_chooser([&](const FigureExport&) { return choice; });
        const auto exported = [&](const QString& name, QSize size, double scale) {
            choice = FigureExport{folder->filePath(name), size, scale, {}};
            form2->export_figure();
            if (!QTest::qWaitFor([&] { return form2->exports->settled(); }, 60000)) return QImage();
            return QImage(choice->path);
        };
        const auto drawn = [&](const figure::Figure& figure, QSize size, double scale) {
            const QString expected = folder->filePath("expected.png");
            if (write_figure(expected, figure, size, scale)) return QImage();
            return QImage(expected);
        };
        // A 400 pixels wide export evaluates own samples at a thousand points.
        const figure::Figure whole = figure_of(picture(), form2->shown(), 1000);
        QCOMPARE(exported("whole.png", {400, 300}, 1), drawn(whole, {400, 300}, 1));

        form2->figure_view->set_view_range(2.0, 4.0);
        const figure::Figure view = own_figure(form2->shown(), 2.0, 4.0, 1000);
        const QImage zoomed = exported("zoomed.png", {400, 300}, 1);
        QCOMPARE(zoomed, drawn(view, {400, 300}, 1));
        QVERIFY(zoomed != drawn(whole, {400, 300}, 1));

        struct Asked {
            double lo, hi;
            int points;
            bool operator==(const Asked&) const = default;
        };
        std::vector<Asked> asked;
        form2->figure_view->set_source([&asked, view](double lo, double hi, int points) {
            asked.push_back({lo, hi, points});
            return view;
        });
        QVERIFY(form2->figure_view->wait_for_view(10000));
        asked.clear();
        exported("small.png", {400, 300}, 2);
        exported("large.png", {1280, 800}, 1.5);
        QCOMPARE(asked, (std::vector<Asked>{{2.0, 4.0, 1000}, {2.0, 4.0, 1920}}));

        form2->figure_action->setChecked(false);
        QCOMPARE(exported("picture.png", {400, 300}, 1), drawn(whole, {400, 300}, 1));
        QCOMPARE(failures, QStringList());
    }

    // The page's own coordinates where no file gives units: the Continuous
    // page's exact and sensed curves share one panel, over what the picture shows.
    void figureOfAContinuousItemIsInThePagesCoordinates() {
        form1->RadioGroup3->setItemIndex(0);
        form1->CheckBox8->setChecked(true);
        form1->CheckBox9->setChecked(true);
        form1->Button3->click();
        QCOMPARE(errors, QStringList());
        const figure::Figure figure = figure_of(picture(), form2->shown());
        QCOMPARE(figure.x_title, std::string("position (Continuous coordinates)"));
        QVERIFY2(figure.x_lo >= -0.5 && figure.x_lo < -0.49,
                 qPrintable(QString::number(figure.x_lo)));
        QVERIFY2(figure.x_hi <= 0.5 && figure.x_hi > 0.49,
                 qPrintable(QString::number(figure.x_hi)));
        QCOMPARE(figure.panels.size(), std::size_t(1));
        QStringList names;
        for (const figure::Series& series : figure.panels[0].series) {
            names << QString::fromStdString(series.name);
            for (double x : series.x)
                QVERIFY(x >= figure.x_lo && x <= figure.x_hi);
        }
        names.sort();
        QCOMPARE(names, QStringList({"exact", "sensed"}));
        QVERIFY(figure.rug.empty());
        QVERIFY(!figure.spread);
        QVERIFY2(QString::fromStdString(figure.title).startsWith("Continuous: "),
                 figure.title.c_str());
        // Screen readers get the axes' ranges.
        form2->figure_action->setChecked(true);
        QVERIFY2(form2->figure_view->accessibleDescription().contains(
                     "position (Continuous coordinates) from "),
                 qPrintable(form2->figure_view->accessibleDescription()));
    }
};

QTEST_MAIN(GraphicsWindowTest)
#include "graphics_window_test.moc"
