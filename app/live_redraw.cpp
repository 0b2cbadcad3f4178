#include "app/live_redraw.h"

#include <QAction>
#include <QCheckBox>
#include <QScreen>
#include <QSpinBox>
#include <algorithm>

#include "app/controls.h"
#include "app/graphics_window.h"
#include "app/main_window.h"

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

void TForm1::add_live_action() {
    live = new LiveRedraw([this] { redraw_live(); }, this);
    if (const QScreen* desktop = screen(); desktop && desktop->refreshRate() >= 1)
        live->set_frame_interval(static_cast<int>(1000 / desktop->refreshRate()));
    live_action = new QAction(tr("Live"), this);
    live_action->setCheckable(true);
    live_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    addAction(live_action);
    connect(live_action, &QAction::toggled, live, &LiveRedraw::set_enabled);
}

// Connected after the handlers, so that live redraw follows these once the
// handlers have run; a radio item that resets check boxes still asks for one
// redraw.
void TForm1::follow_controls() {
    const auto follow = [this](ActionKind kind, auto* control, auto signal) {
        connect(control, signal, this, [this, kind] { control_changed(kind); });
    };
    for (TrackBar* bar : {TrackBar1, TrackBar7})
        follow(ActionKind::discrete, bar, &QSlider::valueChanged);
    follow(ActionKind::discrete, SpinEdit3, &QSpinBox::valueChanged);
    follow(ActionKind::discrete, RadioGroup2, &RadioGroup::itemChosen);
    for (QCheckBox* box : {CheckBox6, CheckBox7})
        follow(ActionKind::discrete, box, &QCheckBox::toggled);
    follow(ActionKind::continuous, TrackBar3, &QSlider::valueChanged);
    follow(ActionKind::continuous, RadioGroup3, &RadioGroup::itemChosen);
    for (QCheckBox* box : {CheckBox8, CheckBox9})
        follow(ActionKind::continuous, box, &QCheckBox::toggled);
    follow(ActionKind::derived, TrackBar2, &QSlider::valueChanged);
    for (QCheckBox* box : derived_boxes())
        follow(ActionKind::derived, box, &QCheckBox::toggled);
}

void TForm1::control_changed(ActionKind kind) {
    if (Form2 && kind == Form2->shown().action) live->request();
}

// The display of derived functions is repeated only while its button would
// allow it: a new test function or count has made a run's samples stale, and
// a load is about to replace them.
void TForm1::redraw_live() {
    const ActionKind drawn = Form2->shown().action;
    std::optional<QString> failure;
    if (drawn == ActionKind::discrete)
        failure = perform(drawn, [this] { draw_discrete(); });
    else if (drawn == ActionKind::continuous)
        failure = perform(drawn, [this] { draw_continuous(); });
    else if (drawn == ActionKind::derived && ui_flags[enable_display_derived] && !loading())
        failure = perform(drawn, [this] { draw_derived(); });
    if (failure) Form2->show_message(*failure);
}
