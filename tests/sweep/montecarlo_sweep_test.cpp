// The derived curves drawn from the production kernel sums and from the
// literal ones must be the same pictures, failing at the same points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/montecarlo.h"
#include "numerics/testing.h"
#include "oracle/montecarlo_oracle.h"
#include "support/pictures.h"

namespace {

// Runs a Monte Carlo simulation, draws its five derived curves twice, and compares error text and
// pixels. The sums live in shared montecarlo state, which plot_derived reads, so order matters:
// run, compute the production sums, draw, replace the sums with the oracle's, draw again.
struct Outcome {
    std::vector<canvas::Colour> pixels;
    std::string error;
};

struct Case {
    int item;
    int count;
    // Spreads in pixels; the test divides each by the picture width 532 to get sigma.
    std::vector<int> display_spreads;
};

std::string describe(const ::testing::TestParamInfo<Case>& info) {
    // Test names must be unique within the suite: Case{1, 1000} becomes MorePeaks_1000Samples.
    return (info.param.item == 0 ? std::string("TwoPeaks") : std::string("MorePeaks")) + "_" +
           std::to_string(info.param.count) + "Samples";
}

std::vector<int> every_spread() {
    std::vector<int> all;
    for (int p = 1; p <= 100; ++p)
        all.push_back(p);
    return all;
}

class MonteCarloSweep : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        montecarlo::reset();
        montecarlo::mc_set_target(picture);
    }

    std::vector<Outcome> displays(double sigma) {
        std::vector<Outcome> all;
        for (int type = 0; type < 5; ++type) {
            // One picture serves all five types, so without this a curve would be compared on top
            // of the previous one.
            canvas::clear_plot(picture);
            Outcome o;
            try {
                montecarlo::plot_derived(type, sigma);
            } catch (const numerics::ActionError& e) {
                o.error = e.what();
            }
            // Copied after the catch, so whatever was painted before an error is compared too.
            o.pixels.assign(picture.bits(), picture.bits() + 532 * 286);
            all.push_back(std::move(o));
        }
        return all;
    }

    // The literal 532 * 286 in displays() and in the test must match this size.
    canvas::Picture picture{532, 286};
};

TEST_P(MonteCarloSweep, ProductionSumsDrawWhatTheLiteralSumsDraw) {
    const Case& c = GetParam();
    int compared = 0, errors = 0;
    for (int run_spread : {1, 10, 100}) {
        montecarlo::run_monte_carlo(c.count, c.item, run_spread / 532.0);
        for (int spread : c.display_spreads) {
            const double sigma = static_cast<long double>(spread) / 532;
            montecarlo::kernel_sums(532, sigma);
            // Must be drawn before replace_sums, which discards the production sums.
            const std::vector<Outcome> production = displays(sigma);
            auto literal = oracle::kernel_sums(montecarlo::sample_store(), 532, sigma);
            montecarlo::replace_sums(std::move(literal.w), std::move(literal.uw),
                                     std::move(literal.uuw), sigma);
            const std::vector<Outcome> expected = displays(sigma);
            for (int type = 0; type < 5; ++type) {
                const Outcome &p = production[type], &e = expected[type];
                ASSERT_EQ(p.error, e.error)
                    << "run at " << run_spread << ", spread " << spread << ", type " << type;
                // Pixels are stored row by row: i = 1000 is column 468, row 1.
                for (int i = 0; i < 532 * 286; ++i)
                    ASSERT_EQ(p.pixels[i], e.pixels[i])
                        << "run at " << run_spread << ", spread " << spread << ", type " << type
                        << ", pixel (" << i % 532 << ", " << i / 532 << ")";
                // Reached only when the whole picture matched, since a failed ASSERT leaves the
                // test.
                ++compared;
                errors += !e.error.empty();
            }
        }
    }
    std::cout << "  " << compared << " pictures identical, " << errors << " of them errors\n";
}

// A case with every spread compares 3 * 100 * 5 = 1500 pictures, one with eight spreads 120.
INSTANTIATE_TEST_SUITE_P(BothFunctions, MonteCarloSweep,
                         ::testing::Values(Case{0, 100, every_spread()},
                                           Case{1, 100, every_spread()},
                                           Case{0, 1000, every_spread()},
                                           Case{1, 1000, every_spread()},
                                           Case{0, 10000, {1, 2, 3, 5, 10, 20, 50, 100}},
                                           Case{1, 10000, {1, 2, 3, 5, 10, 20, 50, 100}}),
                         describe);

}  // namespace
