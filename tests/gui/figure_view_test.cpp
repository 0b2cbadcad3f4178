// The Figure's view, offscreen: the wheel zooms about the cursor, a drag
// pans, a double click or Home shows the whole range; a source evaluates
// each view beside the window's thread, and its late, stale or failed
// results never hide the view shown.
#include <QApplication>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/figure_painter.h"
#include "app/figure_view.h"

namespace {

constexpr double kWholeLo = 0.0, kWholeHi = 10.0;
constexpr double kLargest = std::numeric_limits<double>::max();

figure::Series square(double lo, double hi, int points) {
    figure::Series s{"square", canvas::rgb(200, 0, 0), {}, {}};
    for (int i = 0; i < points; ++i) {
        const double x = lo + (hi - lo) * i / (points - 1);
        s.x.push_back(x);
        s.y.push_back(x * x);
    }
    return s;
}

// y = x / 1e308 at `points` from lo to hi, stepped in halves so that no
// step leaves the doubles.
figure::Series line(double lo, double hi, int points) {
    figure::Series s{"line", canvas::rgb(0, 0, 200), {}, {}};
    for (int i = 0; i < points; ++i) {
        const double x = 2 * (lo / 2 + (hi / 2 - lo / 2) * i / (points - 1));
        s.x.push_back(x);
        s.y.push_back(x / 1e308);
    }
    return s;
}

// y = x² over [0, 10] at steps of 0.01, titled by what made it.
figure::Figure given(const char* title = "given") {
    figure::Figure f;
    f.title = title;
    f.x_title = "x";
    f.x_lo = kWholeLo;
    f.x_hi = kWholeHi;
    f.panels = {{"y", {square(kWholeLo, kWholeHi, 1001)}}};
    return f;
}

// A source that records its calls and evaluates y = x², titled by the
// call's number. A call whose number has a gate waits until the test opens
// it (at most half a minute, so that a view that waited on it fails rather
// than hangs); one whose number is `failing` throws.
struct Calls {
    struct Call {
        double lo, hi;
        int points;
    };
    std::mutex mutex;
    std::vector<Call> made;
    std::map<std::size_t, std::shared_future<void>> gates;
    std::atomic<int> started{0}, finished{0};
    std::size_t failing = SIZE_MAX;

    std::vector<Call> calls() {
        const std::lock_guard lock(mutex);
        return made;
    }
};

FigureView::Source source_of(const std::shared_ptr<Calls>& calls) {
    return [calls](double lo, double hi, int points) {
        std::shared_future<void> gate;
        std::size_t number = 0;
        {
            const std::lock_guard lock(calls->mutex);
            number = calls->made.size();
            calls->made.push_back({lo, hi, points});
            if (const auto at = calls->gates.find(number); at != calls->gates.end())
                gate = at->second;
        }
        ++calls->started;
        if (gate.valid()) gate.wait_for(std::chrono::seconds(30));
        ++calls->finished;
        if (number == calls->failing) throw std::runtime_error("no samples within reach");
        figure::Figure f;
        f.title = "evaluated #" + std::to_string(number);
        f.x_title = "x";
        f.x_lo = lo;
        f.x_hi = hi;
        f.panels = {{"y", {square(lo, hi, points)}}};
        return f;
    };
}

}  // namespace

class FigureViewTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<FigureView> view;

    double width_of_view() const { return view->view_range().second - view->view_range().first; }

    void wheel(double x, QPoint angle, QPoint pixels = {}) {
        const QPointF at(x, view->height() / 2.0);
        QWheelEvent event(at, view->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &event);
    }

    void mouse(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF at(x, view->height() / 2.0);
        QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }

    void drag(double from, double to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // Where the plotting area's left and right edges stand.
    std::pair<double, double> area() const {
        const figure::Scene s = figure::lay_out(view->shown(), view->width(), view->height(),
                                                figure_text_width(view.get()));
        return {s.panels.at(0).left, s.panels.at(0).right};
    }

  private slots:
    void init() {
        view = std::make_unique<FigureView>(nullptr);
        view->resize(800, 500);
        view->show_figure(given());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void cleanup() { view.reset(); }

    void wheelZoomsAboutTheCursorsX_data() {
        QTest::addColumn<double>("where");  // the cursor, as a fraction of the plotting area
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<double>("narrower");  // the factor the width shrinks by
        QTest::newRow("a notch in, left") << 0.1 << QPoint(0, 120) << QPoint() << 1.25;
        QTest::newRow("a notch in, right") << 0.85 << QPoint(0, 120) << QPoint() << 1.25;
        QTest::newRow("three notches in")
            << 0.5 << QPoint(0, 360) << QPoint() << 1.25 * 1.25 * 1.25;
        QTest::newRow("a notch out") << 0.3 << QPoint(0, -120) << QPoint() << 1 / 1.25;
        QTest::newRow("half a notch of a touchpad's pixels")
            << 0.6 << QPoint(0, 120) << QPoint(0, 60) << std::sqrt(1.25);
    }

    void wheelZoomsAboutTheCursorsX() {
        QFETCH(double, where);
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(double, narrower);
        // From a view already zoomed in, so that out stays within the limits.
        view->set_view_range(2.0, 6.0);
        const auto [left, right] = area();
        const double at = left + where * (right - left);
        const double x = view->x_at(at), before = width_of_view();
        wheel(at, angle, pixels);
        QVERIFY(std::abs(width_of_view() - before / narrower) <= 1e-12 * before);
        QVERIFY2(std::abs(view->x_at(at) - x) <= 1e-9 * before,
                 qPrintable(QString("%1 under the cursor, was %2").arg(view->x_at(at)).arg(x)));
        QCOMPARE(view->shown().x_lo, view->view_range().first);
        QCOMPARE(view->shown().x_hi, view->view_range().second);
    }

    // The y axis fits the values within the view: y = x² over [2, 3] runs
    // from 4 to 9.
    void theYAxisFitsTheValuesWithinTheView() {
        const auto full = figure::lay_out(view->shown(), 800, 500, figure_text_width(view.get()));
        QVERIFY(full.panels.at(0).y_hi > 100);
        view->set_view_range(2.0, 3.0);
        const auto zoomed = figure::lay_out(view->shown(), 800, 500, figure_text_width(view.get()));
        const double lo = zoomed.panels.at(0).y_lo, hi = zoomed.panels.at(0).y_hi;
        QVERIFY2(lo < 4 && lo > 3.5 && hi > 9 && hi < 9.5,
                 qPrintable(QString("from %1 to %2").arg(lo).arg(hi)));
    }

    // A drag with the left button keeps the x it started on under the cursor.
    void dragPansByTheDraggedDistance_data() {
        QTest::addColumn<double>("from");  // fractions of the plotting area
        QTest::addColumn<double>("to");
        QTest::newRow("to the right") << 0.3 << 0.7;
        QTest::newRow("to the left") << 0.9 << 0.2;
        QTest::newRow("a pixel") << 0.5 << 0.5 + 1.0 / 800;
    }

    void dragPansByTheDraggedDistance() {
        QFETCH(double, from);
        QFETCH(double, to);
        view->set_view_range(3.0, 5.0);
        const auto [left, right] = area();
        const double a = left + from * (right - left), b = left + to * (right - left);
        const double x = view->x_at(a), before = width_of_view();
        // Its distance in x, on the axis as it stood.
        const double distance = view->x_at(b) - x;
        drag(a, b);
        QVERIFY(std::abs(width_of_view() - before) <= 1e-12 * before);
        QVERIFY2(std::abs(view->x_at(b) - x) <= 1e-9 * before,
                 qPrintable(QString("%1 under the cursor, was %2").arg(view->x_at(b)).arg(x)));
        const double moved = 3.0 - view->view_range().first;
        QVERIFY2(std::abs(moved - distance) <= 0.02 * std::abs(distance) + 1e-9,
                 qPrintable(QString("moved %1 for %2").arg(moved).arg(distance)));
        // Moving without the button reads, and pans no more.
        const auto range = view->view_range();
        mouse(QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
        QCOMPARE(view->view_range(), range);
    }

    void doubleClickAndHomeShowTheWholeRange() {
        const std::pair whole{kWholeLo, kWholeHi};
        QVERIFY(!view->zoomed());
        wheel(300, {0, 240});
        QVERIFY(view->zoomed());
        mouse(QEvent::MouseButtonPress, 300, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, 300, Qt::LeftButton, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, 300, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, 300, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(view->view_range(), whole);
        QVERIFY(!view->zoomed());

        drag(200, 500);
        wheel(400, {0, -120});
        QVERIFY(view->zoomed());
        QTest::keyClick(view.get(), Qt::Key_Home);
        QCOMPARE(view->view_range(), whole);
        QCOMPARE(view->shown().x_lo, kWholeLo);
        QCOMPARE(view->shown().x_hi, kWholeHi);
        // Home on the keypad; not with Ctrl, which is another key.
        wheel(400, {0, 120});
        QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(view->zoomed());
        QTest::keyClick(view.get(), Qt::Key_Home, Qt::KeypadModifier);
        QCOMPARE(view->view_range(), whole);
    }

    // Never narrower than 1e-9 of the whole range nor wider than ten times
    // it, and never off beyond that.
    void theViewIsHeldWithinItsLimits() {
        const double whole = kWholeHi - kWholeLo;
        for (int i = 0; i < 120; ++i)
            wheel(400, {0, 120});
        QVERIFY2(std::abs(width_of_view() - 1e-9 * whole) <= 1e-6 * 1e-9 * whole,
                 qPrintable(QString::number(width_of_view())));
        QVERIFY(view->view_range().first >= kWholeLo && view->view_range().second <= kWholeHi);
        for (int i = 0; i < 200; ++i)
            wheel(400, {0, -120});
        QVERIFY2(std::abs(width_of_view() - 10 * whole) <= 1e-12 * whole,
                 qPrintable(QString::number(width_of_view())));
        const double centre = (kWholeLo + kWholeHi) / 2;
        QVERIFY(std::abs(view->view_range().first - (centre - 5 * whole)) <= 1e-12 * whole);
        for (int i = 0; i < 5; ++i)
            drag(100, 700);
        QVERIFY(std::abs(view->view_range().first - (centre - 5 * whole)) <= 1e-12 * whole);
        view->set_view_range(-1e300, 1e300);
        QVERIFY(std::abs(width_of_view() - 10 * whole) <= 1e-12 * whole);
    }

    // Next to the largest doubles the view zooms out as far as they reach
    // and no further, and zooms in, pans and is kept there as anywhere.
    void theViewStaysWithinTheDoubles_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::newRow("across zero") << -1.7e308 << 1.7e308;
        QTest::newRow("above zero") << 0.0 << 1e308;
        QTest::newRow("the largest doubles") << -kLargest << kLargest;
    }

    void theViewStaysWithinTheDoubles() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        figure::Figure f = given("near the largest doubles");
        f.x_lo = lo;
        f.x_hi = hi;
        f.panels = {{"y", {line(lo, hi, 1001)}}};
        view->show_figure(f);
        for (int i = 0; i < 40; ++i)
            wheel(400, {0, -120});
        QCOMPARE(view->view_range(), std::pair(-kLargest, kLargest));
        view->set_view_range(-kLargest, kLargest);
        QCOMPARE(view->view_range(), std::pair(-kLargest, kLargest));
        // Widths in halves, which the doubles hold.
        const auto half_width = [&] {
            return view->view_range().second / 2 - view->view_range().first / 2;
        };
        const auto [left, right] = area();
        const double at = left + 0.3 * (right - left), x = view->x_at(at);
        QVERIFY(std::isfinite(x));
        wheel(at, {0, 120});
        QVERIFY2(std::abs(half_width() - kLargest / 1.25) <= 1e-12 * kLargest,
                 qPrintable(QString::number(half_width())));
        QVERIFY2(std::abs(view->x_at(at) / 2 - x / 2) <= 1e-9 * kLargest,
                 qPrintable(QString("%1 under the cursor, was %2").arg(view->x_at(at)).arg(x)));
        drag(300, 500);
        QVERIFY(std::abs(half_width() - kLargest / 1.25) <= 1e-12 * kLargest);
        QVERIFY(view->view_range().first >= -kLargest && view->view_range().second <= kLargest);
        const auto panned = view->view_range();
        view->show_figure(f, true);
        QCOMPARE(view->view_range(), panned);
        QCOMPARE(view->shown().x_lo, panned.first);
        QCOMPARE(view->shown().x_hi, panned.second);
    }

    // A figure shown anew shows its whole range, unless the view is kept.
    void aNewFigureShowsItsWholeRangeUnlessTheViewIsKept() {
        view->set_view_range(2.0, 3.0);
        view->show_figure(given("kept"), true);
        QCOMPARE(view->view_range(), std::pair(2.0, 3.0));
        QCOMPARE(view->shown().title, std::string("kept"));
        figure::Figure wider = given("wider");
        wider.x_hi = 20;
        view->show_figure(wider);
        QCOMPARE(view->view_range(), std::pair(0.0, 20.0));
        QVERIFY(!view->zoomed());
        // A view of the whole range follows the new figure's, kept or not.
        view->show_figure(given("again"), true);
        QCOMPARE(view->view_range(), std::pair(kWholeLo, kWholeHi));
    }

    // The readout names the x under the cursor in the zoomed view and the
    // curve's value there.
    void hoveringReadsTheCurveAtAnyView() {
        view->set_view_range(7.0, 7.5);
        const auto [left, right] = area();
        const double at = left + 0.4 * (right - left), x = view->x_at(at);
        QVERIFY(x > 7.0 && x < 7.5);
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        const QString text = QToolTip::text();
        QVERIFY2(text.contains("x = " + QString::number(x, 'g', 6)), qPrintable(text));
        const QRegularExpression value("square = ([-0-9.e+]+)");
        const auto match = value.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        // The nearest of the points 0.01 apart: x² within a half step's change.
        QVERIFY2(std::abs(match.captured(1).toDouble() - x * x) <= 0.005 * 2 * 7.5 + 1e-3,
                 qPrintable(text));
    }

    // The source is asked for the view's range at a point for each device
    // pixel of the view's width, and what it gives is shown.
    void theSourceIsAskedForEachViewAtADevicePixelEach() {
        const auto calls = std::make_shared<Calls>();
        view->set_source(source_of(calls));
        QVERIFY(view->wait_for_view(10000));
        wheel(250, {0, 120});
        QVERIFY(view->wait_for_view(10000));
        drag(300, 400);
        QVERIFY(view->wait_for_view(10000));
        const auto made = calls->calls();
        QVERIFY(made.size() >= 3);
        const double pixels = std::ceil(view->width() * view->devicePixelRatioF());
        QCOMPARE(made.front().lo, kWholeLo);
        QCOMPARE(made.front().hi, kWholeHi);
        for (const Calls::Call& call : made)
            QVERIFY2(call.points >= pixels, qPrintable(QString::number(call.points)));
        QCOMPARE(made.back().lo, view->view_range().first);
        QCOMPARE(made.back().hi, view->view_range().second);
        QCOMPARE(view->shown().title, "evaluated #" + std::to_string(made.size() - 1));
        QCOMPARE(view->shown().panels.at(0).series.at(0).x.size(), std::size_t(made.back().points));
        QCOMPARE(view->source_error(), QString());
        // A wider view asks for more points.
        view->resize(1000, 500);
        QVERIFY(view->wait_for_view(10000));
        QVERIFY(calls->calls().back().points >= std::ceil(1000 * view->devicePixelRatioF()));
    }

    // While a slow source evaluates, the window's thread goes on: the view
    // moves at once, over the points it has, and the curves follow when
    // they arrive.
    void aSlowSourceLeavesTheWindowsThreadFree() {
        const auto calls = std::make_shared<Calls>();
        std::promise<void> gate;
        calls->gates[1] = gate.get_future().share();
        view->set_source(source_of(calls));
        QVERIFY(view->wait_for_view(10000));
        QCOMPARE(view->shown().title, std::string("evaluated #0"));

        wheel(400, {0, 120});
        const auto range = view->view_range();
        QCOMPARE(width_of_view(), (kWholeHi - kWholeLo) / 1.25);
        bool ran = false;
        QTimer::singleShot(0, this, [&] { ran = true; });
        QTRY_VERIFY(ran);  // the event loop runs while the source waits
        QTRY_COMPARE(calls->started.load(), 2);
        QCOMPARE(view->shown().title, std::string("evaluated #0"));
        QCOMPARE(view->shown().x_lo, range.first);
        QCOMPARE(view->shown().x_hi, range.second);
        QVERIFY(!view->wait_for_view(0));

        gate.set_value();
        QVERIFY(view->wait_for_view(10000));
        QCOMPARE(view->shown().title, std::string("evaluated #1"));
        QCOMPARE(view->view_range(), range);
    }

    // A result for a view that a newer one has replaced is never shown.
    void aStaleResultIsDroppedForTheNewerView() {
        const auto calls = std::make_shared<Calls>();
        std::promise<void> slow, newer;
        calls->gates[1] = slow.get_future().share();
        view->set_source(source_of(calls));
        QVERIFY(view->wait_for_view(10000));
        wheel(200, {0, 120});  // #1, slow
        QTRY_COMPARE(calls->started.load(), 2);
        wheel(600, {0, 240});  // newer, while #1 is evaluated
        const auto range = view->view_range();
        {
            const std::lock_guard lock(calls->mutex);
            calls->gates[2] = newer.get_future().share();
        }
        slow.set_value();
        // #1 ends; the newer view's evaluation begins, and #1 is not shown.
        QTRY_COMPARE(calls->started.load(), 3);
        QCOMPARE(view->shown().title, std::string("evaluated #0"));
        QCOMPARE(view->view_range(), range);
        newer.set_value();
        QVERIFY(view->wait_for_view(10000));
        QCOMPARE(view->shown().title, std::string("evaluated #2"));
        const auto made = calls->calls();
        QCOMPARE(made.size(), std::size_t(3));
        QCOMPARE(std::pair(made[2].lo, made[2].hi), range);
    }

    // A source that throws leaves the figure shown before, says why, and
    // the next view is evaluated again.
    void aThrowingSourceLeavesThePreviousFigure() {
        const auto calls = std::make_shared<Calls>();
        calls->failing = 1;
        view->set_source(source_of(calls));
        QVERIFY(view->wait_for_view(10000));
        wheel(400, {0, 120});
        QVERIFY(view->wait_for_view(10000));
        QCOMPARE(view->shown().title, std::string("evaluated #0"));
        QCOMPARE(view->source_error(), QString("no samples within reach"));
        QCOMPARE(view->shown().x_lo, view->view_range().first);
        mouse(QEvent::MouseMove, 400, Qt::NoButton, Qt::NoButton);
        QVERIFY2(QToolTip::text().contains("no samples within reach"),
                 qPrintable(QToolTip::text()));
        wheel(400, {0, 120});
        QVERIFY(view->wait_for_view(10000));
        QCOMPARE(view->shown().title, std::string("evaluated #2"));
        QCOMPARE(view->source_error(), QString());
    }

    // The view goes while its source still evaluates: it waits for the
    // call to end, since the source may use what the view's owner destroys
    // next.
    void theViewWaitsForItsSourceWhenItGoes() {
        const auto calls = std::make_shared<Calls>();
        std::promise<void> gate;
        calls->gates[0] = gate.get_future().share();
        view->set_source(source_of(calls));
        QTRY_COMPARE(calls->started.load(), 1);
        // Opened a little after the view begins to go (not a measure of
        // anything: without the wait, the view is gone long before).
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.set_value();
        });
        view.reset();
        QCOMPARE(calls->finished.load(), 1);
        opener.join();
    }

    // Without a source, the view's figure is the given one over the view.
    void theViewsFigureIsTheGivenOneOverTheView() {
        view->set_view_range(4.0, 4.5);
        const figure::Figure f = view->view_figure(1000);
        QCOMPARE(f.x_lo, 4.0);
        QCOMPARE(f.x_hi, 4.5);
        QCOMPARE(f.title, std::string("given"));
        QCOMPARE(f.panels.at(0).series.at(0).x.size(), std::size_t(1001));
        const auto calls = std::make_shared<Calls>();
        view->set_source(source_of(calls));
        QVERIFY(view->wait_for_view(10000));
        const figure::Figure evaluated = view->view_figure(1234);
        QCOMPARE(calls->calls().back().points, 1234);
        QCOMPARE(calls->calls().back().lo, 4.0);
        QCOMPARE(calls->calls().back().hi, 4.5);
        QCOMPARE(evaluated.panels.at(0).series.at(0).x.size(), std::size_t(1234));
    }
};

QTEST_MAIN(FigureViewTest)
#include "figure_view_test.moc"
