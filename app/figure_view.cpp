#include "app/figure_view.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <system_error>

#include "app/figure_painter.h"
#include "app/figure_source.h"

namespace {

// How long the window's thread waits for a view's curves before it shows
// the view with the points it has: a display frame.
constexpr std::chrono::milliseconds kFrameWait{16};
// One notch of a wheel, in its angle's units; a touchpad's pixels count alike.
constexpr double kNotch = 120.0;
constexpr double kZoomPerNotch = 1.25;
// The narrowest and widest view, in whole ranges: narrower, the axis's
// ticks would part by few units in the last place; wider, the figure would
// be a speck.
constexpr long double kNarrowest = 1e-9L, kWidest = 10.0L;
constexpr long double kLargest = std::numeric_limits<double>::max();

// hi - lo as the doubles give it; where that leaves them (a view near both
// their ends), in extended precision.
long double span(double lo, double hi) {
    const double width = hi - lo;
    return std::isfinite(width) ? width : static_cast<long double>(hi) - lo;
}

// A width as the view holds it: a double, unless it is beyond the doubles.
long double held(long double width) {
    const double w = static_cast<double>(width);
    return std::isfinite(w) ? w : width;
}

// lo + t (hi - lo), the x a fraction t across [lo, hi].
double across(double lo, double hi, double t) {
    const double width = hi - lo;
    if (std::isfinite(width)) return lo + t * width;
    return static_cast<double>(lo + t * (static_cast<long double>(hi) - lo));
}

}  // namespace

FigureView::FigureView(QWidget* parent) : QWidget(parent), poll_(new QTimer(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("Figure");
    poll_->setInterval(5);
    connect(poll_, &QTimer::timeout, this, &FigureView::collect);
}

FigureView::~FigureView() {
    if (running_) running_->figure.wait();
}

void FigureView::show_figure(figure::Figure figure, bool keep_view) {
    const bool keep = keep_view && zoomed();
    figure_ = std::move(figure);
    evaluated_.reset();
    if (keep) {
        place(view_lo_, span(view_lo_, view_hi_));
    } else {
        std::tie(view_lo_, view_hi_) = whole_range();
    }
    refresh();
    request();
}

void FigureView::set_source(Source source) {
    source_ = std::move(source);
    evaluated_.reset();
    source_error_.clear();
    refresh();
    request();
}

std::pair<double, double> FigureView::whole_range() const { return {figure_.x_lo, figure_.x_hi}; }

bool FigureView::zoomed() const { return view_range() != whole_range(); }

void FigureView::set_view_range(double lo, double hi) {
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) return;
    if (place(lo, span(lo, hi))) request();
}

void FigureView::show_whole_range() {
    if (!zoomed()) return;
    std::tie(view_lo_, view_hi_) = whole_range();
    refresh();
    request();
}

bool FigureView::place(double lo, long double width) {
    const auto [a, b] = whole_range();
    // A figure of no range (or none that is finite) cannot be zoomed.
    if (!(a < b) || !std::isfinite(a) || !std::isfinite(b)) return false;
    const long double whole = static_cast<long double>(b) - a;
    // Within ten whole ranges about the figure's centre, and the doubles,
    // which end the widest view where they end before those do.
    const long double lowest = a - (kWidest - 1) / 2 * whole,
                      highest = b + (kWidest - 1) / 2 * whole;
    const long double bound_lo = std::max(lowest, -kLargest),
                      bound_hi = std::min(highest, kLargest);
    const long double widest =
        bound_lo == lowest && bound_hi == highest ? kWidest * whole : bound_hi - bound_lo;
    const long double w = std::clamp<long double>(width, kNarrowest * whole, widest);
    const long double start = std::clamp<long double>(lo, bound_lo, bound_hi - w);
    const double new_lo = static_cast<double>(start), new_hi = static_cast<double>(start + w);
    if (new_lo == view_lo_ && new_hi == view_hi_) return false;
    view_lo_ = new_lo;
    view_hi_ = new_hi;
    refresh();
    return true;
}

void FigureView::place_at(long double width, double x, double view_x) {
    const auto [a, b] = whole_range();
    const long double whole = static_cast<long double>(b) - a;
    if (!(whole > 0)) return;
    const long double w = std::clamp<long double>(width, kNarrowest * whole, kWidest * whole);
    // The plotting area moves as the y labels widen or narrow with the
    // values in view: placed again in the new layout until it stays.
    bool moved = false;
    for (int pass = 0; pass < 3; ++pass) {
        const figure::Scene laid_out = scene();
        long double left = 0, right = this->width();
        if (!laid_out.panels.empty() && laid_out.panels[0].right > laid_out.panels[0].left) {
            left = laid_out.panels[0].left;
            right = laid_out.panels[0].right;
        }
        const long double t = (view_x - left) / (right - left);
        if (!place(static_cast<double>(x - t * w), held(w))) break;
        moved = true;
    }
    if (moved) request();
}

void FigureView::request() {
    ++requests_;
    if (!source_ || running_) return;  // one in flight at a time: the latest view's follows it
    start();
    if (running_ && running_->figure.wait_for(kFrameWait) == std::future_status::ready) collect();
}

void FigureView::start() {
    const int points = std::max(2, static_cast<int>(std::ceil(width() * devicePixelRatioF())));
    try {
        running_ = Evaluation{
            std::async(std::launch::async, [source = source_, lo = view_lo_, hi = view_hi_,
                                            points] { return source(lo, hi, points); }),
            requests_};
    } catch (const std::system_error& e) {
        source_error_ = QString::fromUtf8(e.what());
        return;
    }
    poll_->start();
}

void FigureView::collect() {
    if (!running_ ||
        running_->figure.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    Evaluation done = std::move(*running_);
    running_.reset();
    if (done.request == requests_) {
        try {
            evaluated_ = done.figure.get();
            source_error_.clear();
        } catch (const std::bad_alloc&) {
            source_error_ = tr("Out of memory");
        } catch (const std::exception& e) {
            source_error_ = QString::fromUtf8(e.what());
        } catch (...) {
            source_error_ = tr("the curves could not be evaluated");
        }
        refresh();
    } else if (source_) {
        // A newer view came while this one was evaluated: this one is stale.
        start();
    }
    if (!running_) poll_->stop();
}

void FigureView::refresh() {
    shown_ = evaluated_ ? *evaluated_ : figure_;
    shown_.x_lo = view_lo_;
    shown_.x_hi = view_hi_;
    setAccessibleDescription(QString::fromStdString(shown_.title) + ". " + figure_ranges(shown_) +
                             '.');
    update();
}

figure::Figure FigureView::view_figure(int points) {
    // The source is called by one thread at a time.
    if (running_) running_->figure.wait();
    figure::Figure figure = source_ ? source_(view_lo_, view_hi_, std::max(points, 2)) : figure_;
    figure.x_lo = view_lo_;
    figure.x_hi = view_hi_;
    return figure;
}

bool FigureView::wait_for_view(int ms) {
    const QDeadlineTimer deadline(ms);
    while (running_) {
        const auto left = std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
        if (running_->figure.wait_for(std::min(left, std::chrono::milliseconds(10))) ==
            std::future_status::ready)
            collect();
        else if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

figure::Scene FigureView::scene() const {
    return figure::lay_out(shown_, width(), height(),
                           figure_text_width(const_cast<FigureView*>(this)));
}

double FigureView::x_at(double view_x) const {
    const figure::Scene laid_out = scene();
    // The panels share the x-axis; a figure without panels spans the view.
    if (laid_out.panels.empty() || !(laid_out.panels[0].right > laid_out.panels[0].left))
        return across(shown_.x_lo, shown_.x_hi, view_x / width());
    const figure::PanelArea& area = laid_out.panels[0];
    return across(area.x_lo, area.x_hi, (view_x - area.left) / (area.right - area.left));
}

QString FigureView::readout(double x) const {
    return figure_readout(shown_, x, origin_ ? &*origin_ : nullptr);
}

std::optional<std::pair<double, double>> FigureView::map_point(QPointF view_point) const {
    const figure::Scene laid_out = scene();
    for (std::size_t i = 0; i < laid_out.panels.size() && i < shown_.panels.size(); ++i) {
        const figure::PanelArea& a = laid_out.panels[i];
        if (!shown_.panels[i].map || view_point.x() < a.left || view_point.x() > a.right ||
            view_point.y() < a.top || view_point.y() > a.bottom || !(a.bottom > a.top))
            continue;
        return std::pair{across(a.x_lo, a.x_hi, (view_point.x() - a.left) / (a.right - a.left)),
                         across(a.y_lo, a.y_hi, (a.bottom - view_point.y()) / (a.bottom - a.top))};
    }
    return std::nullopt;
}

void FigureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_scene(painter, scene());
}

void FigureView::mouseMoveEvent(QMouseEvent* event) {
    if (drag_x_ && (event->buttons() & Qt::LeftButton)) {
        // A press that moves a few pixels before its release is still a click.
        if (pressed_at_ && (event->position() - *pressed_at_).manhattanLength() > 3)
            pressed_at_.reset();
        place_at(span(view_lo_, view_hi_), *drag_x_, event->position().x());
        return;
    }
    QString text = readout(x_at(event->position().x()));
    if (const auto cell = map_point(event->position()); cell && map_handlers_.cell_words)
        text = map_handlers_.cell_words(cell->first, cell->second).toHtmlEscaped();
    if (!source_error_.isEmpty())
        text.prepend(tr("<p>The curves could not be evaluated for this view: %1</p>")
                         .arg(source_error_.toHtmlEscaped()));
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint() + QPoint(16, 16), text, this);
}

void FigureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    drag_x_ = x_at(event->position().x());
    pressed_at_ = event->position();
    setCursor(Qt::ClosedHandCursor);
    QToolTip::hideText();
}

void FigureView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    drag_x_.reset();
    unsetCursor();
    const std::optional<QPointF> pressed = std::exchange(pressed_at_, std::nullopt);
    if (!pressed || !map_handlers_.clicked) return;
    if (const auto cell = map_point(event->position())) map_handlers_.clicked(cell->second);
}

void FigureView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    drag_x_.reset();
    show_whole_range();
}

void FigureView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const double notches = (pixels.isNull() ? event->angleDelta().y() : pixels.y()) / kNotch;
    if (notches == 0.0) return event->ignore();
    const double view_x = event->position().x();
    const double factor = std::pow(kZoomPerNotch, notches);
    const double width = (view_hi_ - view_lo_) / factor;
    place_at(std::isfinite(width) ? width : span(view_lo_, view_hi_) / factor, x_at(view_x),
             view_x);
    event->accept();
}

void FigureView::keyPressEvent(QKeyEvent* event) {
    // Home on the keypad too.
    if (event->key() != Qt::Key_Home || (event->modifiers() & ~Qt::KeypadModifier) != 0)
        return QWidget::keyPressEvent(event);
    show_whole_range();
}

void FigureView::resizeEvent(QResizeEvent* event) {
    // A view's curves have a point for each device pixel of its width.
    if (source_ && event->size().width() != event->oldSize().width()) request();
    QWidget::resizeEvent(event);
}

void FigureView::leaveEvent(QEvent*) { QToolTip::hideText(); }
