// A load beside the window as its owner ends: a job that heeds its cancel is
// waited for, one stalled in the kernel is left to the end of the process and
// its end dropped; and its progress window's bar.
#include <QProgressBar>
#include <QtTest>
#include <atomic>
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
};

QTEST_MAIN(BackgroundLoadTest)
#include "background_load_test.moc"
