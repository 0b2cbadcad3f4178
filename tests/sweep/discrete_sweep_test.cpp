// Every press of "Show Graphics" on the Discrete page, run by the production
// module and by the literal computation on two pictures of their own, must
// record the same curves with the same numbers, show the same pictures at
// every repaint and at the end, and fail at the same point with the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/discrete.h"
#include "oracle/discrete_oracle.h"

namespace {

using canvas::Colour;
using canvas::Picture;

constexpr int W = 532;
constexpr int H = 286;

// How far a recorded value may lie from the oracle's. The oracle adds
// extended exponentials; the production module adds double ones, whose
// argument -u^2 / 2 is formed in doubles, so a weight is off by a few ulps of
// that argument, which reaches -708 in the comb's far tails (8 ulps of 708
// are 6e-13 of the weight). Largest deviations measured over the whole sweep:
//   of the curve's largest magnitude: sensed 8.0e-16, fourier_series 5.0e-16,
//     exact 0 (the same doubles);
//   of the value itself, for a sensed sum whose value is a normal double:
//     2.2e-13, deep in the comb's tails; 1.0e-14 for the stop densities.
// A sensed curve is a sum of positive weights, so its error stays relative
// to the value at every column; the series cancels, and is held to its
// largest magnitude only. The faults these must catch are larger by far: an
// exponential two terms short is 7e-9 per weight, a cutoff of 1e-8 drops
// weights of 1e-9 of the peak.
constexpr double kOfLargest = 1e-14;
constexpr double kOfSensedValue = 2e-12;

struct Module {
    void (*discrete_setup)(int, Picture&, double, double);
    void (*plot_comb)(int);
    void (*plot_stop_density)(int, int);
};

const Module production{discrete::discrete_setup, discrete::plot_comb, discrete::plot_stop_density};
const Module literal{oracle::discrete::discrete_setup, oracle::discrete::plot_comb,
                     oracle::discrete::plot_stop_density};

// The controls of the page; spread and distance are track-bar positions.
struct Press {
    int item, spread, distance, count, mode;
};

std::ostream& operator<<(std::ostream& os, const Press& p) {
    return os << "item " << p.item << ", spread " << p.spread << ", distance " << p.distance
              << ", count " << p.count << ", mode " << p.mode;
}

// The handler's steps between begin_busy and apply_ui_flags.
void show_graphics(const Module& m, Picture& picture, const Press& p) {
    const double spread = static_cast<long double>(p.spread) / W;
    double distance = 0.0;
    int count = 0;
    if (p.item == 0 || p.item == 1) distance = static_cast<long double>(p.distance) / W;
    if (p.item == 2 || p.item == 3) count = p.count;
    m.discrete_setup(count, picture, spread, distance);
    if (p.item == 0 || p.item == 1) m.plot_comb(p.item);
    if (p.item >= 2 && p.item <= 4) m.plot_stop_density(p.item - 2, p.mode);
}

// What a press leaves for the user to see: the picture at every repaint and
// at the end, the error text (empty without one), and the pen. The buffers
// are kept from press to press.
struct Outcome {
    std::vector<std::vector<Colour>> shown;
    std::size_t pictures = 0;
    std::string error;
    Colour pen = 0;
    int pen_x = 0, pen_y = 0;

    void record(const Picture& p) {
        if (pictures == shown.size()) shown.emplace_back();
        shown[pictures++].assign(p.bits(), p.bits() + W * H);
    }
};

void run(const Module& m, Picture& picture, const Press& p, Outcome& o) {
    o.pictures = 0;
    o.error.clear();
    picture.set_repaint_hook([&] { o.record(picture); });
    try {
        show_graphics(m, picture, p);
    } catch (const numerics::ActionError& e) {
        o.error = e.what();
    }
    o.record(picture);
    o.pen = picture.pen_colour();
    o.pen_x = picture.pen_x();
    o.pen_y = picture.pen_y();
}

// First pixel where two pictures differ, for the failure message.
std::string first_difference(const std::vector<Colour>& a, const std::vector<Colour>& b) {
    for (int i = 0; i < W * H; ++i)
        if (a[i] != b[i]) return "(" + std::to_string(i % W) + ", " + std::to_string(i / W) + ")";
    return "none";
}

struct Tally {
    long pictures = 0;
    std::map<std::string, long> errors;  // presses by error text
    // Per curve name, the largest deviation of a value from the oracle's:
    // of the curve's largest magnitude, and (sensed curves) of the value.
    std::map<std::string, long double> of_largest, of_value;

    void add(const Tally& t) {
        pictures += t.pictures;
        for (const auto& [text, n] : t.errors)
            errors[text] += n;
        for (const auto& [name, d] : t.of_largest)
            of_largest[name] = std::max(of_largest[name], d);
        for (const auto& [name, d] : t.of_value)
            of_value[name] = std::max(of_value[name], d);
    }
};

std::ostream& operator<<(std::ostream& os, const Tally& t) {
    os << t.pictures << " pictures identical";
    for (const auto& [text, n] : t.errors)
        os << ", " << n << " presses ending in \"" << text << "\"";
    os << std::setprecision(2);
    for (const auto& [name, d] : t.of_largest) {
        os << "; " << name << " values within " << static_cast<double>(d) << " of the largest";
        if (t.of_value.contains(name))
            os << ", " << static_cast<double>(t.of_value.at(name)) << " of the value";
    }
    return os;
}

// Where a recorded point lies, for the failure messages.
struct At {
    const std::string& curve;
    const Press& press;
    std::size_t column;
};

std::ostream& operator<<(std::ostream& os, const At& at) {
    return os << "curve \"" << at.curve << "\", " << at.press << ", column " << at.column;
}

Tally total;

class DiscreteSweep : public ::testing::Test {
  protected:
    void TearDown() override {
        std::cout << "  " << tally << "\n";
        total.add(tally);
    }

    // Both pictures carry what the previous press left, so an action that
    // fails before it clears is compared over the same earlier picture.
    void press(const Press& p) {
        run(production, mine, p, a);
        run(literal, reference, p, b);
        ASSERT_EQ(a.error, b.error) << p;
        compare_curves(p);
        if (HasFatalFailure()) return;
        ASSERT_EQ(a.pictures, b.pictures) << p;
        for (std::size_t i = 0; i < a.pictures; ++i)
            ASSERT_TRUE(a.shown[i] == b.shown[i])
                << p << ", picture " << i << ", first difference at "
                << first_difference(a.shown[i], b.shown[i]);
        ASSERT_EQ(a.pen, b.pen) << p;
        ASSERT_EQ(a.pen_x, b.pen_x) << p;
        ASSERT_EQ(a.pen_y, b.pen_y) << p;
        tally.pictures += static_cast<long>(a.pictures);
        if (!a.error.empty()) ++tally.errors[a.error];
    }

    // The numbers behind the picture, as a user exports them: every curve in
    // drawing order with its name and colour, and at each column its x and
    // vertex (exactly) and its value (within the tolerances above).
    void compare_curves(const Press& p) {
        const std::vector<canvas::Curve>& got = mine.curves();
        const std::vector<oracle::discrete::DrawnCurve> want =
            oracle::discrete::drawn_curves(reference);
        ASSERT_EQ(got.size(), want.size()) << p << ": curves recorded";
        for (std::size_t c = 0; c < want.size(); ++c) {
            const std::string& name = want[c].name;
            ASSERT_EQ(got[c].name, name) << p << ", curve " << c;
            ASSERT_EQ(got[c].colour, want[c].colour) << "curve \"" << name << "\", " << p;
            ASSERT_EQ(got[c].points.size(), want[c].value.size())
                << "curve \"" << name << "\", " << p;
            const bool positive_sum = name == "sensed";
            long double largest = 0;
            for (const double v : want[c].value)
                largest = std::max<long double>(largest, std::fabs(v));
            long double& worst_of_largest = tally.of_largest[name];
            long double* worst_of_value = positive_sum ? &tally.of_value[name] : nullptr;
            for (std::size_t i = 0; i < want[c].value.size(); ++i) {
                const canvas::CurvePoint& point = got[c].points[i];
                const double expected = want[c].value[i];
                const long double off = std::fabs(static_cast<long double>(point.value) - expected);
                const long double of_largest = off == 0 ? 0 : off / largest;
                // Below the normal doubles a value has too few bits to be held to its own size.
                const bool normal = std::fabs(expected) >= std::numeric_limits<double>::min();
                const long double of_value = off == 0 || !normal ? 0 : off / std::fabs(expected);
                worst_of_largest = std::max(worst_of_largest, of_largest);
                if (worst_of_value) *worst_of_value = std::max(*worst_of_value, of_value);
                if (!(of_largest <= kOfLargest) ||
                    (positive_sum && !(of_value <= kOfSensedValue))) {
                    std::ostringstream tolerance;
                    tolerance << std::setprecision(2) << kOfLargest << " of the largest";
                    if (positive_sum) tolerance << ", " << kOfSensedValue << " of the value";
                    FAIL() << At{name, p, i} << std::setprecision(17) << ": value " << point.value
                           << ", the oracle's " << expected << std::setprecision(2) << "; off by "
                           << static_cast<double>(of_largest)
                           << " of the curve's largest magnitude, " << static_cast<double>(of_value)
                           << " of the value (tolerance " << tolerance.str() << ")";
                }
                if (point.x != want[c].x[i] || point.column != static_cast<int>(i) ||
                    point.row != want[c].row[i])
                    FAIL() << At{name, p, i} << std::setprecision(17) << ": x " << point.x
                           << " at vertex (" << point.column << ", " << point.row
                           << "), the oracle's x " << want[c].x[i] << " at (" << i << ", "
                           << want[c].row[i] << ")";
            }
        }
    }

    Picture mine{W, H};
    Picture reference{W, H};
    Outcome a, b;
    Tally tally;
};

constexpr int kMaxSpread = 300;

TEST_F(DiscreteSweep, CombAndSeriesAtEverySpread) {
    for (int item : {0, 1})
        for (int distance : {1, 7, 60, 300, 500})
            for (int spread = 1; spread <= kMaxSpread; ++spread) {
                press({item, spread, distance, 0, 0});
                if (HasFatalFailure()) return;
            }
}

// Counts below -1933 get past the set-up and leave no stop at all; -1 and
// the counts just below fail it; 0 and 1 leave the Cauchy type only its
// sentinels. Through the handler the guitar always gets count 0.
TEST_F(DiscreteSweep, StopDensitiesAtEverySpread) {
    for (int item : {2, 3})
        for (int count : {-1000, -1, 0, 1, 2, 10, 250})
            for (int spread = 1; spread <= kMaxSpread; ++spread) {
                press({item, spread, 0, count, 3});
                if (HasFatalFailure()) return;
            }
    // Both curves first: a wrong fret shows in the numbers it exports before
    // it shows in the ticks alone.
    for (int mode : {3, 2, 1, 0})
        for (int spread = 1; spread <= kMaxSpread; ++spread) {
            press({4, spread, 0, 0, mode});
            if (HasFatalFailure()) return;
        }
    EXPECT_GT(tally.errors["Range check error"], 0);
    EXPECT_GT(tally.errors["Floating point division by zero"], 0);
}

// Each mode alone, where the curves are cheap to draw literally.
TEST_F(DiscreteSweep, StopDensitiesInEachMode) {
    for (int item : {2, 3})
        for (int count : {-1000, 0, 1, 10, 250})
            for (int mode = 0; mode <= 2; ++mode)
                for (int spread = 1; spread <= kMaxSpread; spread += 13) {
                    press({item, spread, 0, count, mode});
                    if (HasFatalFailure()) return;
                }
}

TEST_F(DiscreteSweep, TenThousandStops) {
    for (int item : {2, 3})
        for (int spread : {1, 37, 300}) {
            press({item, spread, 0, 10'000, 3});
            if (HasFatalFailure()) return;
        }
}

class PrintTotal : public ::testing::Environment {
  public:
    void TearDown() override {
        if (total.pictures > 0) std::cout << "Discrete sweep: " << total << "\n";
    }
};
const auto* const print_total = ::testing::AddGlobalTestEnvironment(new PrintTotal);

}  // namespace
