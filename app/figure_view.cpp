/*
 * Shows a stored figure and reads it under the cursor. Painting and hovering both go through
 * scene, which lays the figure out for the present size at each call, so a position read always
 * matches the layout drawn and a resize leaves nothing stale.
 */
#include "app/figure_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "app/figure_painter.h"
#include "app/figure_source.h"

FigureView::FigureView(QWidget* parent) : QWidget(parent) {
    // paint_scene fills the whole view with white, so Qt need not clear it beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setAccessibleName("Figure");
}

void FigureView::show_figure(figure::Figure figure) {
    figure_ = std::move(figure);
    setAccessibleDescription(QString::fromStdString(figure_.title) + ". " + figure_ranges(figure_) +
                             '.');
    update();
}

figure::Scene FigureView::scene() const {
    return figure::lay_out(figure_, width(), height(),
                           figure_text_width(const_cast<FigureView*>(this)));
}

double FigureView::x_at(double view_x) const {
    const figure::Scene laid_out = scene();
    // The panels share the x-axis; a figure without panels spans the view.
    if (laid_out.panels.empty() || !(laid_out.panels[0].right > laid_out.panels[0].left))
        return figure_.x_lo + view_x / width() * (figure_.x_hi - figure_.x_lo);
    const figure::PanelArea& area = laid_out.panels[0];
    // Linear from the panel's edges to its x range: with edges at 50 and 450 and x from 0 to 10,
    // position 250 gives 5. Positions in the margins are extrapolated, not clamped.
    return area.x_lo + (view_x - area.left) / (area.right - area.left) * (area.x_hi - area.x_lo);
}

void FigureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_scene(painter, scene());
}

void FigureView::mouseMoveEvent(QMouseEvent* event) {
    const QString text = figure_readout(figure_, x_at(event->position().x()));
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint() + QPoint(16, 16), text, this);
}

void FigureView::leaveEvent(QEvent*) { QToolTip::hideText(); }
