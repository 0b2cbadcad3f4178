/*
 * Runs work on threads of its own, with one current job at a time, and brings the end back to the
 * thread of the BackgroundLoad, beside a small window that shows progress. launch() makes a Job
 * shared between the new thread and the jobs_ list; the thread runs the work, marks the job ended
 * under the Owner's mutex and queues ended(), which joins the thread and runs the callback. The
 * Owner is shared too, so a thread that finishes after the load is gone still finds a valid mutex
 * and a null load. Progress flows through counters in the Job, which LoadProgress polls on a
 * timer.
 */
#include "app/background_load.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Raised by a destructor that detaches a thread and lowered by that thread as it ends. Different
// loads have different mutexes, so the count is atomic.
std::atomic<std::size_t> threads_left{0};

}  // namespace

struct BackgroundLoad::Job {
    QString file;
    Step step;
    samples_reader::ReadProgress progress;
    numerics::Progress steps;  // a counted job's
    // Sets both flags, so a caller need not know which of the two progress objects the work was
    // given. It returns at once; the work goes on until it looks at its flag.
    void cancel() {
        progress.cancelled = true;
        steps.cancelled = true;
    }
    // Written by the job's thread before its end is posted, read after.
    std::exception_ptr failure;
    bool ended = false;  // under the owner's mutex
};

struct BackgroundLoad::Owner {
    std::mutex mutex;
    std::condition_variable job_ended;
    BackgroundLoad* load;  // null once it is destroyed
};

BackgroundLoad::BackgroundLoad(QObject* parent)
    : QObject(parent), owner_(std::make_shared<Owner>()) {
    owner_->load = this;
}

BackgroundLoad::~BackgroundLoad() {
    for (auto& [job, thread] : jobs_)
        job->cancel();
    std::unique_lock lock(owner_->mutex);
    // The wait releases the mutex so that threads can set ended. With no jobs the condition holds
    // at once and nothing is waited for.
    owner_->job_ended.wait_for(lock, std::chrono::milliseconds(500), [this] {
        return std::all_of(jobs_.begin(), jobs_.end(),
                           [](const auto& e) { return e.first->ended; });
    });
    // Cleared under the mutex: a thread has either posted its end before this or will find null
    // after it.
    owner_->load = nullptr;
    for (auto& [job, thread] : jobs_) {
        if (job->ended) continue;
        // Raised before the mutex is released, since the thread lowers it under the same mutex and
        // must not do so first.
        ++threads_left;
        thread.detach();
    }
    lock.unlock();
    for (auto& [job, thread] : jobs_)
        if (thread.joinable()) thread.join();
}

std::size_t BackgroundLoad::left_running() { return threads_left; }

void BackgroundLoad::start(QString file, Step step, Work work, Done done) {
    launch(
        std::move(file), step, [work = std::move(work)](Job& job) { work(job.progress); },
        std::move(done));
}

void BackgroundLoad::start_counted(QString what, CountedWork work, Done done) {
    launch(
        std::move(what), Step::studying, [work = std::move(work)](Job& job) { work(job.steps); },
        std::move(done));
}

void BackgroundLoad::launch(QString file, Step step, std::function<void(Job&)> work, Done done) {
    // The job before ends unseen; the window stays in its loading state.
    if (current_) current_->cancel();
    auto job = std::make_shared<Job>();
    job->file = std::move(file);
    job->step = step;
    // The closure holds the owner and the job but not the load, which may be destroyed before the
    // work returns.
    std::thread thread([owner = owner_, job, work = std::move(work)] {
        try {
            work(*job);
        } catch (...) {
            // An exception that left the thread's function would terminate the program, so it is
            // kept for the callback.
            job->failure = std::current_exception();
        }
        const std::lock_guard lock(owner->mutex);
        job->ended = true;
        owner->job_ended.notify_all();
        if (BackgroundLoad* load = owner->load)
            QMetaObject::invokeMethod(
                load, [load, job] { load->ended(job); }, Qt::QueuedConnection);
        else
            --threads_left;  // left by its load, which has gone
    });
    // The thread queues its end to this object's thread, so with launch() called there, ended()
    // finds the job in the list even if the work returned at once.
    jobs_.emplace_back(job, std::move(thread));
    current_ = std::move(job);
    done_ = std::move(done);
    emit started();
}

// Does not wait for the thread. The job stays in jobs_ until its end arrives, when ended() joins
// the thread and stops short of the callback.
void BackgroundLoad::cancel() {
    if (!current_) return;
    current_->cancel();
    current_.reset();
    done_ = nullptr;
    emit stopped();
}

void BackgroundLoad::ended(const std::shared_ptr<Job>& job) {
    const auto entry =
        std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& e) { return e.first == job; });
    if (entry == jobs_.end()) return;
    // The retry leaves the job in jobs_. If it is cancelled or replaced meanwhile, this test fails
    // on the next call and its end is dropped without waiting for the dialog.
    if (job == current_ && QApplication::activeModalWidget()) {
        QTimer::singleShot(50, this, [this, job] { ended(job); });
        return;
    }
    if (entry->second.joinable()) entry->second.join();
    jobs_.erase(entry);
    if (job != current_) return;
    // The callback is moved out and the state cleared before it runs, so that it may start another
    // job; clearing afterwards would wipe out that new job.
    const Done done = std::move(done_);
    current_.reset();
    done_ = nullptr;
    emit stopped();
    done(job->failure);
}

QString BackgroundLoad::file() const { return current_ ? current_->file : QString(); }

BackgroundLoad::Step BackgroundLoad::step() const {
    return current_ ? current_->step : Step::reading;
}

std::pair<std::uint64_t, std::uint64_t> BackgroundLoad::bytes() const {
    if (!current_) return {0, 0};
    if (current_->step == Step::studying) {
        // Held at 0 or above before the cast, as -1 would turn into 18446744073709551615.
        const auto done = std::max<std::int64_t>(0, current_->steps.done.load());
        const auto total = std::max<std::int64_t>(0, current_->steps.total.load());
        return {static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total)};
    }
    return {current_->progress.bytes_read.load(), current_->progress.total_bytes.load()};
}

LoadProgress::LoadProgress(BackgroundLoad& load, QWidget* parent, const QString& title,
                           const QString& bar_name)
    : QWidget(parent, Qt::Tool | Qt::WindowDoesNotAcceptFocus), load_(load) {
    setObjectName("LoadProgress");
    setWindowTitle(title);
    // Typing goes on in the window the user works in, where Escape cancels.
    setAttribute(Qt::WA_ShowWithoutActivating);
    text_ = new QLabel(this);
    text_->setMinimumWidth(320);
    bar_ = new QProgressBar(this);
    bar_->setAccessibleName(bar_name);
    cancel_ = new QPushButton(tr("Cancel"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(bar_, 1);
    row->addWidget(cancel_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(text_);
    column->addLayout(row);
    connect(cancel_, &QPushButton::clicked, &load_, &BackgroundLoad::cancel);

    delay_.setSingleShot(true);
    delay_.setInterval(100);
    ticks_.setInterval(50);
    connect(&delay_, &QTimer::timeout, this, &LoadProgress::appear);
    connect(&ticks_, &QTimer::timeout, this, &LoadProgress::refresh);
    // A job that replaces another sends started() with no stopped() before it, so a window already
    // shown stays up and its ticks go on.
    connect(&load_, &BackgroundLoad::started, this, [this] {
        if (!isVisible()) delay_.start();
    });
    connect(&load_, &BackgroundLoad::stopped, this, [this] {
        delay_.stop();
        ticks_.stop();
        hide();
    });
}

void LoadProgress::appear() {
    if (!load_.running()) return;
    // Refreshed before sizing, so that the window opens at the width of the text it will show.
    refresh();
    adjustSize();
    if (over_) move(over_->frameGeometry().center() - rect().center());
    show();
    ticks_.start();
}

// The text on one line, the label as wide as it, never narrower than it was
// (the sizes grow as the read goes on): the window widens to hold it. A
// name too long for the screen loses its middle, whole in the tooltip.
void LoadProgress::show_text(const QString& file, const QString& doing) {
    const QFontMetrics metrics = text_->fontMetrics();
    const QMargins margins = layout()->contentsMargins();
    // On a screen 1920 pixels wide this is 1728 less the margins; 960 stands in where no screen is
    // known.
    const int room = (screen() ? screen()->availableGeometry().width() * 9 / 10 : 960) -
                     margins.left() - margins.right();
    const QString text =
        metrics.elidedText(file, Qt::ElideMiddle, room - metrics.horizontalAdvance(doing)) + doing;
    text_->setText(text);
    text_->setToolTip(file + doing);
    // A pixel for the rounding of the text's advance.
    const int needed = metrics.horizontalAdvance(text) + 1;
    if (needed <= text_->minimumWidth()) return;
    text_->setMinimumWidth(needed);
    layout()->activate();
    if (isVisible() && width() < minimumSizeHint().width())
        resize(minimumSizeHint().width(), height());
}

// Bytes of a file as stored; a pipe's total is unknown and its bar runs
// without an end, as do the sort after the read and an export, whose
// encoder does not say how far it has come.
void LoadProgress::refresh() {
    if (!load_.running()) return;
    const auto [read, total] = load_.bytes();
    const QLocale locale;
    const BackgroundLoad::Step step = load_.step();
    const bool reading = step == BackgroundLoad::Step::reading;
    const bool counted = step == BackgroundLoad::Step::studying;
    QString doing = ": " + (reading                                   ? tr("reading")
                            : step == BackgroundLoad::Step::exporting ? tr("painting and encoding…")
                            : counted                                 ? tr("working out…")
                                                                      : tr("sorting…"));
    if (counted && total) doing += " " + tr("step %1 of %2").arg(read).arg(total);
    if (reading)
        doing +=
            " " + (total ? tr("%1 of %2")
                               .arg(locale.formattedDataSize(read), locale.formattedDataSize(total))
                         : locale.formattedDataSize(read));
    show_text(load_.file(), doing);
    if ((reading || counted) && total) {
        bar_->setRange(0, 1000);
        // In thousandths, since a byte count may exceed the int the bar takes: 3 of 4 million
        // bytes gives 750. The minimum keeps the bar at 1000 if more is read than the total said.
        bar_->setValue(static_cast<int>(std::min<std::uint64_t>(read, total) * 1000 / total));
    } else {
        bar_->setRange(0, 0);
    }
}
