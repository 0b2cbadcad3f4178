// Above a few hundred values, Sheather–Jones and cross-validation take their
// sums over pairs from linear-binned counts, bins a sixteenth of the smallest
// bandwidth the rule asks for. Here the spreads from binned counts are held
// to the same rules summed pair by pair on ten thousand values, two peaks
// and a long tail, and on a thousand normal values beside one or two hundred
// far out (to 1e300): within 2e-4 relative (4e-5 seen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "numerics/bandwidth.h"
#include "support/uniform.h"

namespace {

using bandwidth::Rule;

TEST(BandwidthSweep, BinnedSumsAgreeWithExactOnes) {
    struct Set {
        std::string name;
        std::vector<double> x;
    };
    test_support::Uniform u{11};
    const auto normal = [&] {
        return std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u());
    };
    std::vector<Set> sets = {{"two peaks", {}}, {"long tail", {}}};
    for (int i = 0; i < 10'000; ++i) {
        sets[0].x.push_back(u() < 0.4 ? 2 + 0.3 * normal() : 4.5 + 0.5 * normal());
        sets[1].x.push_back(std::exp(normal()));
    }
    // A thousand normal values beside values far out, whose distances from
    // the rest round the bulk's positions away unless each crowd is placed
    // from its own values; at 1e300 the far value's bin would be past what
    // an integer holds.
    u = {1};  // a draw on which cross-validation finds its minimum
    std::vector<double> bulk(1000);
    for (double& v : bulk)
        v = normal();
    for (const char* far : {"1e15", "-1e15", "1e300", "-1e300"}) {
        sets.push_back({std::string("normal, 1000, and one at ") + far, bulk});
        sets.back().x.push_back(std::strtod(far, nullptr));
    }
    sets.push_back({"normal, 800, and 200 more at 1e15", {}});
    for (int i = 0; i < 1000; ++i)
        sets.back().x.push_back(bulk[i] + (i < 800 ? 0 : 1e15));
    for (Set& set : sets) {
        std::ranges::sort(set.x);
        const double width = 1.2 * (set.x.back() - set.x.front());
        for (const Rule rule : {Rule::sheather_jones, Rule::cross_validation}) {
            const auto exact = bandwidth::estimate(rule, set.x, width, bandwidth::Sums::exact);
            const auto binned = bandwidth::estimate(rule, set.x, width, bandwidth::Sums::binned);
            EXPECT_NEAR(binned.value, exact.value, 2e-4 * exact.value)
                << set.name << ", " << bandwidth::name(rule);
            EXPECT_EQ(binned.fallback, exact.fallback) << set.name << ", " << bandwidth::name(rule);
            EXPECT_NE(binned.value, exact.value) << "the two ways of summing were one";
            std::printf("%s, %s: exact %.10g, binned %.10g, relative %.2e\n", set.name.c_str(),
                        std::string(bandwidth::name(rule)).c_str(), exact.value, binned.value,
                        binned.value / exact.value - 1);
        }
    }
}

}  // namespace
