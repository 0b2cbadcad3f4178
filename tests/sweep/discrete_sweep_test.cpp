// Every press of "Show Graphics" on the Discrete page, run by the production
// module and by the literal computation on two pictures of their own, must
// show the same pictures at every repaint and at the end, and fail at the
// same point with the same text.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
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

    void add(const Tally& t) {
        pictures += t.pictures;
        for (const auto& [text, n] : t.errors)
            errors[text] += n;
    }
};

std::ostream& operator<<(std::ostream& os, const Tally& t) {
    os << t.pictures << " pictures identical";
    for (const auto& [text, n] : t.errors)
        os << ", " << n << " presses ending in \"" << text << "\"";
    return os;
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
    for (int mode = 0; mode <= 3; ++mode)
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
