#include "app/live_redraw.h"

#include <algorithm>

LiveRedraw::LiveRedraw(std::function<void()> redraw, QObject* parent)
    : QObject(parent), redraw_(std::move(redraw)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LiveRedraw::run);
}

void LiveRedraw::set_enabled(bool on) {
    enabled_ = on;
    if (!on) timer_.stop();
}

// The first change after a quiet frame redraws at the next turn of the event
// loop; later ones wait out the frame that the last redraw began.
void LiveRedraw::request() {
    if (!enabled_ || timer_.isActive()) return;
    const qint64 waited = since_last_.isValid() ? since_last_.elapsed() : frame_ms_;
    timer_.start(static_cast<int>(std::max<qint64>(0, frame_ms_ - waited)));
}

void LiveRedraw::flush() {
    if (!timer_.isActive()) return;
    timer_.stop();
    run();
}

void LiveRedraw::run() {
    since_last_.start();
    ++redraws_;
    redraw_();
}
