// Loading own samples beside the window's thread: one job at a time reads
// or sorts on a thread of its own while the window repaints and answers,
// shows how far it has come, and can be cancelled. Only the job's end comes
// back to the window's thread, which swaps the result in or drops it.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "data/samples_reader.h"
#include "numerics/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

class BackgroundLoad : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundLoad(QObject* parent = nullptr);
    // Cancels every job and waits for its thread, which a read notices
    // within a megabyte, a pipe's within a twentieth of a second, for half a
    // second at most: a thread still running then (a read stalled in the
    // kernel, a long sort) is left to the end of the process, and its end is
    // dropped.
    ~BackgroundLoad() override;

    // Threads left running by a destroyed load, that have not yet ended. The
    // program ends without its static destructors while one is left, since
    // the thread may still use what they destroy.
    static std::size_t left_running();

    // The work runs on a thread of its own, with a progress it reports to
    // and whose `cancelled` it heeds. Once it has ended, `done` runs on this
    // object's thread with its failure (null if it succeeded), unless the
    // job was cancelled or replaced by then: a job started cancels the one
    // before it, whose end is then dropped. While a modal dialog is open,
    // the end waits for it to close, so that what follows cannot open a
    // window over it.
    using Work = std::function<void(samples_reader::ReadProgress&)>;
    using Done = std::function<void(std::exception_ptr failure)>;
    // An export's PNG is painted and encoded as one step; the figure's
    // studies (a SiZer map, resamples) are counted in steps of their own.
    enum class Step { reading, sorting, exporting, studying };
    void start(QString file, Step step, Work work, Done done);
    // A computation counted in numerics' steps, which heeds its cancel.
    using CountedWork = std::function<void(numerics::Progress&)>;
    void start_counted(QString what, CountedWork work, Done done);
    void cancel();

    // A job runs whose end the window waits for.
    bool running() const { return current_ != nullptr; }
    // Jobs whose end has not yet come back, cancelled ones too; none once
    // every thread has ended and every end has been handed over or dropped.
    std::size_t under_way() const { return jobs_.size(); }
    bool settled() const { return jobs_.empty(); }

    // What the running job does: the file's name, its step, and bytes read
    // of the total (0 where unknown), or for a counted job its steps done of
    // the total.
    QString file() const;
    Step step() const;
    std::pair<std::uint64_t, std::uint64_t> bytes() const;

  signals:
    // A job has started, perhaps in place of another; none runs any more.
    void started();
    void stopped();

  private:
    struct Job;
    struct Owner;
    void launch(QString file, Step step, std::function<void(Job&)> work, Done done);
    void ended(const std::shared_ptr<Job>& job);

    // Shared with the jobs' threads, which post their ends through it.
    std::shared_ptr<Owner> owner_;
    std::shared_ptr<Job> current_;
    Done done_;
    // Each job with its thread, until its end has come back.
    std::vector<std::pair<std::shared_ptr<Job>, std::thread>> jobs_;
};

// A small window over the picture with the file's name, a bar of bytes read
// of the total and "Cancel"; Escape cancels too. It appears only once a load
// has lasted a tenth of a second, so a small file does not flash it.
class LoadProgress : public QWidget {
    Q_OBJECT
  public:
    // The window's title and its bar's accessible name, for a job other
    // than a load of samples.
    LoadProgress(BackgroundLoad& load, QWidget* parent,
                 const QString& title = tr("Loading Samples"),
                 const QString& bar_name = tr("Loading samples"));
    // The window it stands centred on.
    void set_over(QWidget* window) { over_ = window; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancel_button() const { return cancel_; }
    QLabel* text() const { return text_; }

  private:
    void appear();
    void refresh();
    void show_text(const QString& file, const QString& doing);

    BackgroundLoad& load_;
    QPointer<QWidget> over_;
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QTimer delay_, ticks_;
};
