// A run's derived curves are summed term by term. The values a user exports
// must be those of the kernel estimate written from its definition, at every
// column, to within rounding. Where the estimate has a column without
// weight, a run's mean and spread must fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "numerics/montecarlo.h"
#include "numerics/testing.h"
#include "oracle/montecarlo_oracle.h"
#include "support/derived_curves.h"

namespace {

constexpr int W = 532;

// The largest deviation from the definition, relative to the curve's
// largest magnitude, that each curve reaches (seen: 1.9e-14, 2.8e-14,
// 7.1e-14, 2.7e-14, 9.9e-14): the module rounds every term and partial sum
// to a double and takes its exponentials within an ulp or two. A wrong
// factor, a missing term or an exponential off by 1e-9 lies far outside.
constexpr double kTolerance[5] = {1e-13, 2e-13, 5e-13, 2e-13, 5e-13};

struct Store {
    const char* name;
    std::function<void()> make;  // puts the samples in the module's store
    std::vector<int> spreads;    // track-bar positions to display at
};

void run(int count, int item) { montecarlo::run_monte_carlo(count, item, 10.0 / W); }

class DerivedValues : public ::testing::TestWithParam<Store> {
  protected:
    void SetUp() override {
        montecarlo::reset();
        montecarlo::mc_set_target(picture);
    }

    canvas::Picture picture{W, 286};
};

TEST_P(DerivedValues, ExportedCurvesAreTheKernelEstimate) {
    const Store& s = GetParam();
    s.make();
    for (int spread : s.spreads) {
        const double sigma = static_cast<long double>(spread) / W;
        const oracle::DerivedCurves want =
            oracle::derived_curves(montecarlo::sample_store(), W, sigma);
        for (int type = 0; type < 5; ++type) {
            const std::string what = std::string(s.name) + ", spread " + std::to_string(spread) +
                                     ", " + test_support::derived_names[type];
            const test_support::ExportedCurve got =
                test_support::exported_curve(picture, type, sigma);
            const bool weightless = std::any_of(want.values[type].begin(), want.values[type].end(),
                                                [](double v) { return std::isnan(v); });
            if (weightless) {
                EXPECT_EQ(got.error, "Invalid floating point operation")
                    << what << ": a column holds no weight";
                continue;
            }
            ASSERT_EQ(got.error, "") << what;
            ASSERT_EQ(got.values.size(), std::size_t{W}) << what << ": a value in every column";
            for (int g = 0; g < W; ++g)
                ASSERT_EQ(got.x[g], static_cast<double>(static_cast<long double>(g) / (W - 1)))
                    << what << ", column " << g;
            // Where a column's whole weight lies below the smallest normal
            // double, its terms keep only a few bits and the mean and spread
            // there are rounding noise of the doubles (which the Monte Carlo
            // sweep holds to the literal sums bit for bit): only finite.
            const auto normal = [&](int g) {
                return type == 0 || type > 2 || want.weight[g] >= DBL_MIN;
            };
            for (int g = 0; g < W; ++g)
                ASSERT_EQ(std::isfinite(got.values[g]), !std::isnan(want.values[type][g]))
                    << what << ", column " << g << ": a value, or a gap where no weight reaches";
            const test_support::Deviation d =
                test_support::deviation(got.values, want.values[type], normal);
            EXPECT_LE(d.relative, kTolerance[type])
                << what << ": " << d.describe(got.values, want.values[type]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    TermByTerm, DerivedValues,
    ::testing::Values(Store{"TwoPeaks_100", [] { run(100, 0); }, {1, 2, 5, 30}},
                      Store{"MorePeaks_1000", [] { run(1000, 1); }, {1, 3, 10, 40, 100}},
                      Store{"TwoPeaks_10000", [] { run(10'000, 0); }, {1, 10, 100}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
