#include "numerics/montecarlo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "canvas/plot.h"
#include "numerics/testing.h"
#include "support/pictures.h"

namespace {

using canvas::Picture;
using montecarlo::TSample;

constexpr canvas::Colour kRed = canvas::rgb(255, 0, 0);
constexpr canvas::Colour kGreen = canvas::rgb(0, 128, 0);
constexpr canvas::Colour kGray = canvas::rgb(128, 128, 128);

// The generator from its definition: a 32-bit state, 0 at start, stepped as
// state * 134775813 + 1 (mod 2^32), each draw the state over 2^32.
struct Generator {
    std::uint32_t state = 0;
    double operator()() {
        state = state * 134775813u + 1u;
        return state / 4294967296.0;
    }
};

// The test functions from their definitions, written apart from the module:
// two peaks is t e^(1 - t) for t = u^2 / 2, u the distance from 0.5 in widths;
// more peaks a sine about 0.5 whose period is the width. Both widths are the
// double nearest 1/6, which decides the rounding where the sine crosses 0.5.
long double two_peaks_by_definition(double x) {
    const long double t = std::pow((x - 0.5L) / (1.0 / 6), 2) / 2;
    return t * std::exp(1 - t);
}
long double more_peaks_by_definition(double x) {
    return (1 + std::sin(2 * std::numbers::pi_v<long double> * (x - 0.5L) / (1.0 / 6))) / 2;
}

// The first run after start replayed from the definitions on a W x H picture:
// two draws per trial, the position first; a trial on or under the curve is
// accepted and its pixel green, one above it red, the last trial on a pixel
// showing; then the curve in black through column c at f(c / (W - 1)) and a
// gray tick six rows high in column Round(W x) for every sample.
struct Replay {
    std::int64_t trials = 0;
    std::vector<TSample> samples;  // sorted by position
    std::vector<canvas::Colour> pixels;
    double closest = 1;  // the smallest distance of a trial from the curve
};

Replay replay_first_run(long double (*f)(double), int count, int w, int h) {
    Generator random;
    Replay r;
    r.pixels.assign(static_cast<std::size_t>(w) * h, canvas::kWhite);
    while (static_cast<int>(r.samples.size()) < count) {
        const double x = random(), y = random();
        const long double v = f(x);
        ++r.trials;
        r.closest = std::min(r.closest, static_cast<double>(std::fabs(y - v)));
        const bool accepted = y <= v;
        const long column = std::lrint((w - 1) * static_cast<long double>(x));
        const long row = std::lrint((1 - static_cast<long double>(y)) * (h - 1));
        r.pixels[row * w + column] = accepted ? kGreen : kRed;
        if (accepted) r.samples.push_back({x, static_cast<std::int32_t>(r.samples.size() + 1)});
    }
    std::sort(r.samples.begin(), r.samples.end(),
              [](const TSample& a, const TSample& b) { return a.x < b.x; });
    auto row_of = [&](int c) {
        return std::lrint((1 - f(static_cast<long double>(c) / (w - 1))) * (h - 1));
    };
    long long pen_x = 0, pen_y = row_of(0);
    for (int c = 1; c < w; ++c)
        test_support::literal_line(r.pixels, w, h, pen_x, pen_y, c, row_of(c), canvas::kBlack);
    for (const TSample& s : r.samples) {
        long long tick_x = std::lrint(w * static_cast<long double>(s.x)), tick_y = h - 1;
        test_support::literal_line(r.pixels, w, h, tick_x, tick_y, tick_x, h - 7, kGray);
    }
    return r;
}

// The first run after start with a test function, at the settings at start,
// against the run replayed from the definitions.
struct FirstRun {
    const char* name;
    int item;
    numerics::TRealFunc f;
    long double (*by_definition)(double);
    int start_row;  // of the curve, at column 0
};

class MonteCarlo : public ::testing::Test {
  protected:
    void SetUp() override {
        montecarlo::reset();
        montecarlo::mc_set_target(picture);
    }

    // Trials made so far, read off the generator: two draws per trial.
    static int trials_so_far() {
        const auto next = static_cast<std::uint32_t>(montecarlo::uniform_random() * 4294967296.0);
        Generator replay;
        for (int draws = 0; draws < 1'000'000; ++draws) {
            replay();  // the state after draws + 1 draws
            if (replay.state == next) return draws / 2;
        }
        return -1;
    }

    void check_first_run(const FirstRun& c) {
        montecarlo::run_monte_carlo(1000, c.item, 10.0 / 532);
        const Replay replay = replay_first_run(c.by_definition, 1000, 532, 286);
        // No trial lies near the curve: the replay decides each as the module must,
        // however f's last bits round.
        ASSERT_GT(replay.closest, 1e-9) << "a trial too close to the curve to replay";

        // 1811 trials for two peaks, 1966 for more peaks.
        EXPECT_EQ(trials_so_far(), replay.trials);
        EXPECT_EQ(montecarlo::rejected_trials(), replay.trials - 1000);
        const auto slots = store();
        ASSERT_EQ(slots.size(), 1001u);
        EXPECT_EQ(slots[0].x, 0.0);
        EXPECT_EQ(slots[0].draw, 0);
        for (int i = 1; i <= 1000; ++i) {
            ASSERT_EQ(slots[i].x, replay.samples[i - 1].x) << "slot " << i;
            ASSERT_EQ(slots[i].draw, replay.samples[i - 1].draw) << "slot " << i;
        }

        EXPECT_EQ(picture.pixel_at(0, 276), kGreen) << "the first trial, accepted by both";
        const std::vector<canvas::Colour> pixels = test_support::pixels_of(picture);
        int differing = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] != replay.pixels[i] && ++differing <= 5)
                ADD_FAILURE() << "pixel (" << i % 532 << ", " << i / 532 << ") is " << std::hex
                              << pixels[i] << ", the replay's " << replay.pixels[i] << std::dec;
        EXPECT_EQ(differing, 0) << "pixels unlike the replay's";

        ASSERT_EQ(picture.curves().size(), std::size_t{1}) << "the test function alone";
        const canvas::Curve& curve = picture.curves()[0];
        EXPECT_EQ(curve.name, "test_function");
        ASSERT_EQ(curve.points.size(), std::size_t{532});
        for (int col = 0; col < 532; ++col) {
            const canvas::CurvePoint& p = curve.points[col];
            const double x = static_cast<long double>(col) / 531;
            ASSERT_EQ(p.x, x) << "column " << col;
            ASSERT_EQ(p.value, c.f(x)) << "column " << col;
            ASSERT_NEAR(p.value, c.by_definition(x), 1e-15) << "column " << col;
            ASSERT_EQ(p.column, col);
        }
        EXPECT_EQ(curve.points[0].row, c.start_row);
        EXPECT_EQ(picture.pixel_at(0, c.start_row), canvas::kBlack) << "the curve's start";
    }

    std::vector<TSample> store() const {
        const auto s = montecarlo::sample_store();
        return {s.begin(), s.end()};
    }

    canvas::Picture picture{532, 286};
};

TEST_F(MonteCarlo, GeneratorStartsFromZeroAndIsExactInADouble) {
    EXPECT_EQ(montecarlo::uniform_random(), std::ldexp(1.0, -32));
    EXPECT_EQ(montecarlo::uniform_random(), 134775814 / 4294967296.0);
}

TEST(TestFunctions, ShapesAndDoubleResults) {
    struct Case {
        const char* name;
        numerics::TRealFunc f;
        double x, value, tolerance;
    };
    const Case cases[] = {
        {"two peaks, centre", montecarlo::two_peaks, 0.5, 0.0, 0.0},
        {"two peaks, left maximum", montecarlo::two_peaks, 0.5 - std::sqrt(2.0) / 6, 1.0, 1e-15},
        {"two peaks, right maximum", montecarlo::two_peaks, 0.5 + std::sqrt(2.0) / 6, 1.0, 1e-15},
        {"two peaks, left end", montecarlo::two_peaks, 0.0, 0.13589, 5e-6},
        {"two peaks, right end", montecarlo::two_peaks, 1.0, 0.13589, 5e-6},
        {"more peaks, first maximum", montecarlo::more_peaks, 1.0 / 24, 1.0, 1e-15},
        {"more peaks, first minimum", montecarlo::more_peaks, 1.0 / 8, 0.0, 1e-15},
        {"more peaks, left end", montecarlo::more_peaks, 0.0, 0.5, 1e-15},
    };
    for (const Case& c : cases) {
        const long double v = c.f(c.x);
        EXPECT_NEAR(static_cast<double>(v), c.value, c.tolerance) << c.name;
        EXPECT_EQ(v, static_cast<long double>(static_cast<double>(v)))
            << c.name << ": not a double";
    }
}

TEST_F(MonteCarlo, FirstRunAfterStartIsTheRunReplayedFromTheDefinitions) {
    const FirstRun cases[] = {
        // f(0) = 0.13589: (1 - f(0)) 285 = 246.27.
        {"two peaks", 0, montecarlo::two_peaks, two_peaks_by_definition, 246},
        // f(0) is 0.5 less 5e-16, since the period, the double nearest 1/6, lies
        // below 1/6 and the phase ends past -6 pi: 142.5 + 1.4e-13, not the tie.
        {"more peaks", 1, montecarlo::more_peaks, more_peaks_by_definition, 143},
    };
    for (const FirstRun& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // a start of the program for each
        check_first_run(c);
    }
}

// A trial exactly on the curve counts as under it: the first trial, at
// (2^-32, 134775814 / 2^32), below a flat curve through it.
TEST_F(MonteCarlo, ATrialOnTheCurveIsAccepted) {
    montecarlo::draw_samples([](double) -> long double { return 134775814 / 4294967296.0; }, 1);
    EXPECT_EQ(trials_so_far(), 1);
    EXPECT_EQ(montecarlo::rejected_trials(), 0);
    EXPECT_EQ(store()[1].x, std::ldexp(1.0, -32));
}

// Everything a run draws, the pen colours included, goes to its own target.
TEST_F(MonteCarlo, ARunDrawsOnItsTargetAlone) {
    Picture other(532, 286);
    montecarlo::mc_set_target(other);
    montecarlo::run_monte_carlo(1000, 0, 10.0 / 532);
    EXPECT_FALSE(picture.has_bitmap());
    EXPECT_EQ(picture.pen_colour(), canvas::kBlack);
    EXPECT_EQ(other.pen_colour(), kGray) << "the ticks come last";
    EXPECT_GT(test_support::count_of(other, kGray), 0);
}

// A store beyond the memory budget is refused before anything changes: the
// last run's samples, its sums and its picture stay.
TEST_F(MonteCarlo, ARunBeyondTheMemoryBudgetChangesNothing) {
    montecarlo::run_monte_carlo(100, 0, 10.0 / 532);
    const auto before = store();
    const std::vector<canvas::Colour> pixels = test_support::pixels_of(picture);
    const int trials = trials_so_far();
    numerics::set_memory_budget(10'000 * sizeof(TSample));
    EXPECT_THROW(montecarlo::run_monte_carlo(10'000, 0, 10.0 / 532), std::bad_alloc);
    numerics::set_memory_budget(0);
    EXPECT_EQ(store().size(), before.size());
    EXPECT_EQ(store()[1].x, before[1].x);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 1);
    EXPECT_EQ(test_support::pixels_of(picture), pixels);
    EXPECT_EQ(trials_so_far(), trials) << "no trial made";
}

TEST_F(MonteCarlo, SecondRunContinuesTheSequence) {
    montecarlo::run_monte_carlo(100, 0, 10.0 / 532);
    const std::vector<canvas::Colour> first(picture.bits(), picture.bits() + 532 * 286);
    const auto first_store = store();
    montecarlo::run_monte_carlo(100, 0, 10.0 / 532);
    EXPECT_FALSE(std::equal(first.begin(), first.end(), picture.bits()));
    EXPECT_NE(store()[1].x, first_store[1].x);
}

TEST_F(MonteCarlo, ArgumentsTheWindowNeverPassesChangeNothing) {
    montecarlo::run_monte_carlo(100, 0, 10.0 / 532);
    const auto before = store();
    const std::vector<canvas::Colour> pixels(picture.bits(), picture.bits() + 532 * 286);
    const double spread = 10.0 / 532, inf = INFINITY;
    const struct {
        int count, item;
        double sigma;
    } runs[] = {{0, 0, spread},    {-5, 1, spread}, {100, 2, spread},
                {100, -1, spread}, {100, 0, 0.0},   {100, 0, -0.01},
                {100, 1, NAN},     {100, 0, inf},   {100, 0, -inf}};
    for (const auto& r : runs)
        montecarlo::run_monte_carlo(r.count, r.item, r.sigma);
    canvas::Picture none(0, 0);
    montecarlo::mc_set_target(none);  // no pixels to draw on
    montecarlo::run_monte_carlo(100, 0, spread);
    EXPECT_EQ(store().size(), before.size());
    EXPECT_EQ(store()[1].x, before[1].x);
    EXPECT_EQ(montecarlo::kernel_sums_computed(), 1);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture.bits()));
}

// Equal positions stop both scans but never change places, so which record
// ends in which slot follows from the exchanges the sort makes.
TEST_F(MonteCarlo, SortKeepsRecordsWithEqualPositionsWhereTheExchangesLeaveThem) {
    struct Case {
        const char* name;
        std::vector<double> x;
        std::vector<int> draws_after;
    };
    const Case cases[] = {
        {"all equal: nothing moves", {0.3, 0.3, 0.3}, {1, 2, 3}},
        {"two pairs", {0.7, 0.2, 0.7, 0.2}, {4, 2, 3, 1}},
        {"descending", {0.9, 0.5, 0.1}, {3, 2, 1}},
        {"equal ends around a smaller one", {0.4, 0.1, 0.4}, {2, 1, 3}},
    };
    for (const Case& c : cases) {
        std::vector<TSample> slots{TSample{}};
        for (std::size_t i = 0; i < c.x.size(); ++i)
            slots.push_back(TSample{c.x[i], static_cast<std::int32_t>(i + 1)});
        montecarlo::replace_store(slots);
        montecarlo::sort_samples(1, static_cast<int>(c.x.size()));
        const auto sorted = store();
        std::vector<int> draws;
        for (std::size_t i = 1; i < sorted.size(); ++i)
            draws.push_back(sorted[i].draw);
        EXPECT_EQ(draws, c.draws_after) << c.name;
        EXPECT_EQ(sorted[0].draw, 0) << c.name << ": slot 0 is never touched";
    }
}

TEST_F(MonteCarlo, TicksCoverSixRowsAndAreInvisibleInColumnW) {
    struct Case {
        double x;
        int column;
    };
    const Case cases[] = {{0.0, 0}, {0.999, 531}, {0.5, 266}, {0.9995, -1}};
    for (const Case& c : cases) {
        picture.fill_rect(0, 0, 532, 286);
        montecarlo::replace_store({TSample{}, TSample{c.x, 1}});
        montecarlo::draw_sample_ticks();
        int gray = 0;
        for (int y = 0; y < 286; ++y)
            for (int x = 0; x < 532; ++x)
                gray += picture.pixel_at(x, y) == kGray;
        if (c.column < 0) {
            EXPECT_EQ(gray, 0) << "x=" << c.x << " ticks in column W";
            continue;
        }
        EXPECT_EQ(gray, 6) << "x=" << c.x;
        for (int y = 280; y <= 285; ++y)
            EXPECT_EQ(picture.pixel_at(c.column, y), kGray) << y;
    }
}

}  // namespace
