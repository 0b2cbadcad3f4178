// The figure of the graphics window's drawing, laid out anew for the view's
// size and painted antialiased in device-independent pixels, which Qt
// scales by the display's ratio: sharp at any size and scale. Hovering reads
// the curves at the cursor's x in the figure's units.
#pragma once

#include <QWidget>

#include "figure/figure.h"

class FigureView : public QWidget {
    Q_OBJECT
  public:
    explicit FigureView(QWidget* parent);

    const figure::Figure& shown() const { return figure_; }
    void show_figure(figure::Figure figure);

    // The figure's x at a horizontal position in the view, from its layout
    // at the view's present size.
    double x_at(double view_x) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    figure::Scene scene() const;

    figure::Figure figure_;
};
