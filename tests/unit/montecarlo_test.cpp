#include "numerics/montecarlo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "canvas/plot.h"
#include "numerics/memory.h"
#include "support/pictures.h"

namespace {

using canvas::Picture;
using montecarlo::TSample;

constexpr canvas::Colour kRed = canvas::rgb(255, 0, 0);
constexpr canvas::Colour kGreen = canvas::rgb(0, 128, 0);
constexpr canvas::Colour kGray = canvas::rgb(128, 128, 128);

class MonteCarlo : public ::testing::Test {
  protected:
    void SetUp() override {
        montecarlo::reset();
        montecarlo::mc_set_target(picture);
    }

    // Trials made so far, read off the generator: two draws per trial.
    static int trials_so_far() {
        const auto next = static_cast<std::uint32_t>(montecarlo::uniform_random() * 4294967296.0);
        std::uint32_t state = 0;
        for (int draws = 0; draws < 1'000'000; ++draws) {
            state = state * 134775813u + 1u;  // the state after draws + 1 draws
            if (state == next) return draws / 2;
        }
        return -1;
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
    EXPECT_NEAR(134775814 / 4294967296.0, 0.0313799, 1e-7);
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

TEST_F(MonteCarlo, FirstRunAfterStartWithTwoPeaks) {
    montecarlo::run_monte_carlo(1000, 0, 10.0 / 532);

    EXPECT_EQ(picture.pixel_at(0, 276), kGreen) << "the first trial, accepted";
    EXPECT_EQ(picture.pixel_at(44, 150), kRed) << "the sixth trial, rejected";
    const int f0_row = canvas::pixel((1 - montecarlo::two_peaks(0)) * 285);
    EXPECT_EQ(f0_row, 246);
    EXPECT_EQ(picture.pixel_at(0, f0_row), canvas::kBlack) << "the curve starts at column 0";

    const auto slots = store();
    ASSERT_EQ(slots.size(), 1001u);
    EXPECT_EQ(slots[0].x, 0.0);
    EXPECT_EQ(slots[0].draw, 0);
    EXPECT_TRUE(std::is_sorted(slots.begin() + 1, slots.end(),
                               [](const TSample& a, const TSample& b) { return a.x < b.x; }));
    std::vector<int> draws;
    for (std::size_t i = 1; i < slots.size(); ++i)
        draws.push_back(slots[i].draw);
    std::sort(draws.begin(), draws.end());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(draws[i], i + 1);

    EXPECT_EQ(trials_so_far(), 1811);

    ASSERT_EQ(picture.curves().size(), std::size_t{1}) << "the test function alone";
    const canvas::Curve& curve = picture.curves()[0];
    EXPECT_EQ(curve.name, "test_function");
    ASSERT_EQ(curve.points.size(), std::size_t{532});
    for (int c : {0, 140, 266, 531}) {
        const double x = static_cast<long double>(c) / 531;
        EXPECT_EQ(curve.points[c].x, x) << "column " << c;
        EXPECT_EQ(curve.points[c].value, montecarlo::two_peaks(x)) << "column " << c;
        EXPECT_EQ(curve.points[c].column, c);
    }
    EXPECT_EQ(curve.points[0].row, 246);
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

TEST_F(MonteCarlo, FirstRunAfterStartWithMorePeaks) {
    montecarlo::run_monte_carlo(1000, 1, 10.0 / 532);
    EXPECT_EQ(picture.pixel_at(0, 276), kGreen);
    EXPECT_EQ(trials_so_far(), 1966);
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
