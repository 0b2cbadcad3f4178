// Live redraw: while it is on, a change of a control asks for the last action
// to be drawn again. Requests are coalesced to at most one redraw per display
// frame; the redraw reads the controls when it runs, so the latest position
// wins and a burst of changes never queues up work. Which controls the main
// window follows, and what a redraw repeats, is in live_redraw.cpp too.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class LiveRedraw : public QObject {
    Q_OBJECT
  public:
    // `redraw` draws the last action again with the controls as they are.
    LiveRedraw(std::function<void()> redraw, QObject* parent);

    bool enabled() const { return enabled_; }
    // Off drops a redraw that was asked for and not yet done.
    void set_enabled(bool on);
    // The shortest time between two redraws, in milliseconds.
    void set_frame_interval(int ms) { frame_ms_ = ms; }

    // A control the last action reads has changed.
    void request();
    // Does a redraw that was asked for at once (benchmarks, tests).
    void flush();
    // How many redraws have run (tests).
    int redraws() const { return redraws_; }

  private:
    void run();

    std::function<void()> redraw_;
    QTimer timer_;
    QElapsedTimer since_last_;
    bool enabled_ = false;
    int frame_ms_ = 16;
    int redraws_ = 0;
};
