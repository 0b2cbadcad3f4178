// The figure of the graphics window's drawing, laid out anew for the view's
// size and painted antialiased in device-independent pixels, which Qt
// scales by the display's ratio: sharp at any size and scale. Hovering reads
// the curves at the cursor's x in the figure's units.
//
// The view shows a range of x, the figure's whole range at first: the wheel
// zooms about the cursor's x, a drag with the left button pans, a double
// click or Home shows the whole range again. The y axes fit the values
// within the view. With a source, the curves are evaluated anew for each
// view, beside the window's thread where that takes longer than a frame.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <utility>

#include "estimate/origin.h"
#include "figure/figure.h"

class QTimer;

class FigureView : public QWidget {
    Q_OBJECT
  public:
    explicit FigureView(QWidget* parent);
    // Waits for an evaluation in flight: the source may use what its owner
    // is about to destroy.
    ~FigureView() override;

    // The figure as shown: the source's for the latest view that arrived,
    // else the one given, with the view's x range as its own.
    const figure::Figure& shown() const { return shown_; }
    // Shows a figure over its whole x range; with keep_view, a zoomed view
    // keeps its range (within the new figure's limits).
    void show_figure(figure::Figure figure, bool keep_view = false);

    // A figure's curves evaluated at `points` evenly spaced x over [lo, hi]
    // (the figure's x units; on a log axis, logarithms). Called on a worker
    // thread, one call at a time; it may throw, and the view then keeps the
    // figure it showed. Without one, a view shows the given figure's points.
    using Source = std::function<figure::Figure(double lo, double hi, int points)>;
    void set_source(Source source);

    // The x range shown, in the figure's x units.
    std::pair<double, double> view_range() const { return {view_lo_, view_hi_}; }
    // Whether the view shows less or more than the figure's whole range.
    bool zoomed() const;
    // Shows [lo, hi], held within the limits: at least 1e-9 of the whole
    // range wide, at most ten times it, and within ten times it about its
    // centre.
    void set_view_range(double lo, double hi);
    void show_whole_range();

    // The figure of the view for drawing elsewhere (an export): over the
    // view's range, with a source its curves evaluated there at `points`
    // points on this thread, once an evaluation in flight has ended. The
    // source's exception passes on.
    figure::Figure view_figure(int points);

    // For tests: runs the event loop until the view's evaluation has
    // arrived or `ms` milliseconds have passed; whether it arrived.
    bool wait_for_view(int ms);
    // Why the source failed for the latest view; empty when it did not.
    const QString& source_error() const { return source_error_; }

    // The figure's x at a horizontal position in the view, from its layout
    // at the view's present size.
    double x_at(double view_x) const;

    // Where own samples shown came from, which the readout names their
    // density by; none for a page's or a run's figure.
    void set_samples_origin(std::optional<estimate::SamplesOrigin> origin) {
        origin_ = std::move(origin);
    }
    // The hover readout at the figure's x (figure_readout).
    QString readout(double x) const;

    // A panel of cells (a SiZer map): hovering names the cell at the
    // figure's x and the panel's y, a click (a press and release without a
    // drag) passes on the panel's y there.
    struct MapHandlers {
        std::function<QString(double x, double y)> cell_words;
        std::function<void(double y)> clicked;
    };
    void set_map_handlers(MapHandlers handlers) { map_handlers_ = std::move(handlers); }
    // The x and y of a map panel's point under a position in the view; none
    // outside every map panel.
    std::optional<std::pair<double, double>> map_point(QPointF view_point) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    struct Evaluation {
        std::future<figure::Figure> figure;
        std::uint64_t request = 0;
    };

    figure::Scene scene() const;
    // The range a view may show: the figure's whole one, and the bounds.
    std::pair<double, double> whole_range() const;
    // The view [lo, lo + width] held within the limits, shown at once.
    bool place(double lo, long double width);
    // A view `width` wide with x under the horizontal position view_x.
    void place_at(long double width, double x, double view_x);
    // The view's figure: asked of the source, else the given one's.
    void request();
    void start();
    void collect();
    void refresh();

    figure::Figure figure_;                    // as given
    std::optional<figure::Figure> evaluated_;  // the source's, for the latest view that arrived
    figure::Figure shown_;
    double view_lo_ = 0.0, view_hi_ = 1.0;
    Source source_;
    std::optional<Evaluation> running_;
    std::uint64_t requests_ = 0;  // the latest view's number; a result for an earlier one is stale
    QTimer* poll_ = nullptr;
    QString source_error_;
    std::optional<estimate::SamplesOrigin> origin_;
    std::optional<double> drag_x_;       // the x held under the cursor while the left button pans
    std::optional<QPointF> pressed_at_;  // where the left button went down, until it moves
    MapHandlers map_handlers_;
};
