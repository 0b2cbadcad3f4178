// Above 10 000 samples the kernel sums come from binned moments. Every
// derived curve they draw must agree with the curve of the literal sums in
// at least 99.9 % of its columns and lie at most one row off elsewhere, and
// end with the same error where there is one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/montecarlo.h"
#include "oracle/montecarlo_oracle.h"
#include "support/uniform.h"

namespace {

constexpr int W = 532;

// Two narrow clusters with a wide gap between them, and a long-tailed set
// that piles up at its lower end, where the reflection matters most.
std::vector<double> two_clusters(int n) {
    test_support::Uniform u{1};
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        const double normal = std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u());
        v.push_back(i % 2 ? 0.3 + 0.05 * normal : 0.8 + 0.01 * normal);
    }
    return v;
}

std::vector<double> waiting_times(int n) {
    test_support::Uniform u{2};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(-std::log(u()));
    return v;
}

struct Case {
    const char* name;
    std::vector<double> values;
    std::vector<int> spreads;
};

struct Drawn {
    std::vector<int> rows;
    std::vector<double> values;
    std::string error;
};

class OwnSamplesSweep : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        montecarlo::reset();
        montecarlo::mc_set_target(picture);
    }

    Drawn draw(int type, double sigma) {
        canvas::clear_plot(picture);
        Drawn d;
        try {
            montecarlo::plot_derived(type, sigma);
        } catch (const numerics::ActionError& e) {
            d.error = e.what();
            return d;
        }
        for (const canvas::CurvePoint& p : picture.curves().at(0).points) {
            d.rows.push_back(p.row);
            d.values.push_back(p.value);
        }
        return d;
    }

    canvas::Picture picture{W, 286};
};

TEST_P(OwnSamplesSweep, BinnedSumsDrawTheCurvesOfTheLiteralOnes) {
    const Case& c = GetParam();
    std::vector<double> sorted = c.values;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_GT(sorted.size(), std::size_t{montecarlo::exact_sums_limit});
    montecarlo::load_samples(sorted, sorted.front(), sorted.back(), 10.0 / W);
    const char* names[] = {"density", "mean", "spread", "D'", "D''"};
    double worst[5] = {};
    int off_columns = 0;
    for (int spread : c.spreads) {
        const double sigma = static_cast<long double>(spread) / W;
        montecarlo::kernel_sums(W, sigma);
        std::vector<Drawn> binned;
        for (int type = 0; type < 5; ++type)
            binned.push_back(draw(type, sigma));
        auto literal = oracle::kernel_sums(montecarlo::sample_store(), W, sigma);
        montecarlo::replace_sums(std::move(literal.w), std::move(literal.uw),
                                 std::move(literal.uuw), sigma);
        for (int type = 0; type < 5; ++type) {
            const Drawn& b = binned[type];
            const Drawn e = draw(type, sigma);
            ASSERT_EQ(b.error, e.error) << "spread " << spread << ", " << names[type];
            if (!e.error.empty()) continue;
            int differing = 0;
            double largest = 0;
            for (int g = 0; g < W; ++g) {
                differing += b.rows[g] != e.rows[g];
                ASSERT_LE(std::abs(b.rows[g] - e.rows[g]), 1)
                    << "spread " << spread << ", " << names[type] << ", column " << g;
                largest = std::max(largest, std::fabs(e.values[g]));
            }
            EXPECT_GE(W - differing, 0.999 * W)
                << "spread " << spread << ", " << names[type] << ": " << differing << " columns";
            off_columns += differing;
            for (int g = 0; g < W; ++g)
                worst[type] = std::max(worst[type], std::fabs(b.values[g] - e.values[g]) / largest);
        }
    }
    std::cout << "  " << c.name << ": " << off_columns << " columns a row off; largest deviation"
              << " relative to the curve's largest magnitude:";
    for (int type = 0; type < 5; ++type)
        std::cout << " " << names[type] << " " << worst[type];
    std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Stores, OwnSamplesSweep,
    ::testing::Values(Case{"TwoClusters_20000", two_clusters(20'000), {1, 2, 3, 5, 10, 30, 100}},
                      Case{"WaitingTimes_100000", waiting_times(100'000), {1, 4, 16, 64, 100}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
