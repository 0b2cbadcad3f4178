#include "numerics/bandwidth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// 0.9 min(s, IQR / 1.34) n^(-1/5), the quartiles interpolated at (n - 1) p;
// figures from Python's statistics.stdev.
TEST(RuleOfThumb, FromTheSpreadOrTheQuartiles) {
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(i);
    EXPECT_NEAR(bandwidth::rule_of_thumb(hundred), 10.39471468564849, 1e-12) << "s is smaller";
    EXPECT_NEAR(bandwidth::rule_of_thumb(std::vector<double>{1, 2, 2, 3, 10}), 0.48679231142531787,
                1e-14)
        << "the quartiles are closer";
    EXPECT_NEAR(bandwidth::rule_of_thumb(std::vector<double>{1, 1, 1, 1, 9}),
                0.9 * 3.5777087639996634 * std::pow(5, -0.2), 1e-12)
        << "coinciding quartiles: s alone";
}

}  // namespace
