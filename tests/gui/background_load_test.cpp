// A load beside the window as its owner ends: a job that heeds its cancel is
// waited for, one stalled in the kernel is left to the end of the process and
// its end dropped; and its progress window's bar, full once every byte is read.
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include <unistd.h>

#include "app/background_load.h"

namespace {

// A pipe whose reading end a job blocks on, in the kernel, where no cancel
// reaches it; its writing end releases the job.
struct StalledRead {
    int ends[2] = {-1, -1};
    StalledRead() {
        if (::pipe(ends) != 0) qFatal("cannot make a pipe");
    }
    ~StalledRead() {
        release();
        ::close(ends[0]);
    }
    StalledRead(const StalledRead&) = delete;
    StalledRead& operator=(const StalledRead&) = delete;
    void block() const {
        char byte;
        if (::read(ends[0], &byte, 1) != 1) qFatal("the stalled read failed");
    }
    void release() {
        if (ends[1] < 0) return;
        if (::write(ends[1], "x", 1) != 1) qFatal("cannot release the read");
        ::close(ends[1]);
        ends[1] = -1;
    }
};

}  // namespace

class BackgroundLoadTest : public QObject {
    Q_OBJECT

  private slots:
    // A job that notices its cancel ends before its load does, and so does
    // its thread: nothing is left running.
    void aJobThatHeedsItsCancelIsWaitedFor() {
        auto load = std::make_unique<BackgroundLoad>();
        std::atomic<bool> began = false, ended = false;
        int done = 0;
        load->start(
            "heeds.csv", BackgroundLoad::Step::reading,
            [&](samples_reader::ReadProgress& progress) {
                began = true;
                while (!progress.cancelled)
                    std::this_thread::yield();
                ended = true;
            },
            [&](std::exception_ptr) { ++done; });
        QVERIFY(QTest::qWaitFor([&] { return began.load(); }, 10000));
        load.reset();
        QVERIFY(ended);
        QCOMPARE(BackgroundLoad::left_running(), std::size_t{0});
        QCoreApplication::processEvents();
        QCOMPARE(done, 0);
    }

    // A job blocked in a read that no cancel reaches does not hold its
    // load's end: its thread is left running, counted until it ends, and its
    // end, which comes after the load has gone, reaches nothing.
    void aJobStalledInTheKernelIsLeftToTheEnd() {
        StalledRead stalled;
        auto load = std::make_unique<BackgroundLoad>();
        std::atomic<bool> began = false, ended = false;
        int done = 0;
        load->start(
            "stalled.csv", BackgroundLoad::Step::reading,
            [&](samples_reader::ReadProgress&) {
                began = true;
                stalled.block();
                ended = true;
            },
            [&](std::exception_ptr) { ++done; });
        QVERIFY(QTest::qWaitFor([&] { return began.load(); }, 10000));
        load.reset();
        QVERIFY(!ended);
        QCOMPARE(BackgroundLoad::left_running(), std::size_t{1});
        stalled.release();
        QVERIFY(QTest::qWaitFor([&] { return BackgroundLoad::left_running() == 0; }, 10000));
        QVERIFY(ended);
        QCoreApplication::processEvents();
        QCOMPARE(done, 0);
    }

    // The bar of a read follows its bytes, and a read that has taken every
    // byte shows a full bar, at its maximum, not short of it.
    void theBarShowsTheBytesRead_data() {
        QTest::addColumn<quint64>("read");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<double>("fraction");  // of the bar's range
        QTest::newRow("none yet") << quint64(0) << quint64(1000) << 0.0;
        QTest::newRow("a quarter") << quint64(2500) << quint64(10000) << 0.25;
        QTest::newRow("all but a byte") << quint64(999'999) << quint64(1'000'000) << 0.999;
        QTest::newRow("every byte") << quint64(1000) << quint64(1000) << 1.0;
        QTest::newRow("every byte of 5 TB") << quint64(5e12) << quint64(5e12) << 1.0;
    }
    void theBarShowsTheBytesRead() {
        QFETCH(quint64, read);
        QFETCH(quint64, total);
        QFETCH(double, fraction);
        QWidget window;
        BackgroundLoad load;
        LoadProgress progress(load, &window);
        StalledRead stalled;
        load.start(
            "bytes.csv", BackgroundLoad::Step::reading,
            [&](samples_reader::ReadProgress& p) {
                p.total_bytes = total;
                p.bytes_read = read;
                stalled.block();
            },
            [](std::exception_ptr) {});
        QTRY_VERIFY(progress.isVisible());
        QProgressBar& bar = *progress.bar();
        const int expected =
            bar.minimum() +
            static_cast<int>(std::lround(fraction * (bar.maximum() - bar.minimum())));
        QTRY_COMPARE(bar.value(), expected);
        QVERIFY(bar.maximum() > bar.minimum());
        stalled.release();
        QVERIFY(QTest::qWaitFor([&] { return load.settled(); }, 10000));
        QVERIFY(!progress.isVisible());
    }

    // The dialog's text stays whole on its line as the read goes on and its
    // sizes grow: the label is as wide as the text, for a long name too; a
    // name wider than the screen loses its middle, never the sizes.
    void theTextFitsItsLabel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");  // the name as given
        QTest::newRow("a short name") << "a.csv" << true;
        QTest::newRow("a long name")
            << "measurements of the river level at the northern station, 2019 to 2024.csv" << true;
        QTest::newRow("a name wider than the screen") << QString(600, 'w') + ".csv" << false;
    }
    void theTextFitsItsLabel() {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        QWidget window;
        BackgroundLoad load;
        LoadProgress progress(load, &window);
        StalledRead stalled;
        const std::uint64_t total = 81'526'784;  // 77.75 MiB
        std::atomic<samples_reader::ReadProgress*> reading = nullptr;
        load.start(
            name, BackgroundLoad::Step::reading,
            [&](samples_reader::ReadProgress& p) {
                p.total_bytes = total;
                p.bytes_read = 1;
                reading = &p;
                stalled.block();
            },
            [](std::exception_ptr) {});
        QTRY_VERIFY(progress.isVisible());
        const QLabel& label = *progress.text();
        const auto fits = [&] {
            const int advance = label.fontMetrics().horizontalAdvance(label.text());
            return advance <= label.contentsRect().width() &&
                   progress.frameGeometry().width() <=
                       progress.screen()->availableGeometry().width();
        };
        QVERIFY2(fits(), qPrintable(label.text()));
        QTRY_VERIFY(reading.load() != nullptr);
        reading.load()->bytes_read = total;
        const QString end =
            QLocale().formattedDataSize(total) + " of " + QLocale().formattedDataSize(total);
        QTRY_VERIFY2(label.text().endsWith(": reading " + end), qPrintable(label.text()));
        QVERIFY2(fits(), qPrintable(QString("%1 wide for %2 of width %3")
                                        .arg(label.contentsRect().width())
                                        .arg(label.text())
                                        .arg(label.fontMetrics().horizontalAdvance(label.text()))));
        QCOMPARE(label.text().startsWith(name), whole);
        QVERIFY(label.toolTip().startsWith(name));
        stalled.release();
        QVERIFY(QTest::qWaitFor([&] { return load.settled(); }, 10000));
    }
};

QTEST_MAIN(BackgroundLoadTest)
#include "background_load_test.moc"
