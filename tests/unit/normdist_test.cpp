#include "numerics/normdist.h"

#include <gtest/gtest.h>

namespace {

// Values of the seven-digit approximation, not of the true distribution: at
// 0 it is 0.50000015, and from x = 8.2937 on the tail is below half a step
// of the doubles next to 1.
TEST(NormalCdf, ValuesOfTheSevenDigitApproximation) {
    struct Case {
        double x, prob, tolerance;
    };
    const Case cases[] = {
        {0.0, 0.50000014990049, 5e-15},
        {1.0, 0.84134477218864, 5e-15},
        {-1.0, 0.15865522781136, 5e-15},
        {1.96, 0.97500217826628, 5e-15},
        {-1.96, 0.02499782173372, 5e-15},
        {8.0, 0.9999999999999993, 0.0},
        {8.29, 1 - 0x1p-53, 0.0},
        {8.2937, 1.0, 0.0},
        {10.0, 1.0, 0.0},
        {-10.0, 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(normdist::normal_cdf(c.x), c.prob, c.tolerance) << "x=" << c.x;
}

TEST(NormalDist, WritesTheDensityWithTheSevenDigitFactor) {
    double prob = -1, dens = -1;
    normdist::normal_dist(0.0, prob, dens);
    EXPECT_EQ(dens, 0.3989423);
    EXPECT_EQ(prob, normdist::normal_cdf(0.0));
    for (double x : {1.0, -1.0}) {
        normdist::normal_dist(x, prob, dens);
        EXPECT_NEAR(dens, 0.24197073640628, 5e-15) << "x=" << x;
    }
}

// The tail is computed for |x| and reflected. The reflection 1 - P of a
// P >= 1/2 is exact in doubles, so P(x) + P(-x) is exactly 1.
TEST(NormalCdf, NegativeArgumentsAreTheReflection) {
    for (int i = 1; i <= 1200; ++i) {
        const double x = i * 0.0073;
        const long double sum =
            static_cast<long double>(normdist::normal_cdf(x)) + normdist::normal_cdf(-x);
        ASSERT_EQ(sum, 1.0L) << "x=" << x;
        ASSERT_LT(normdist::normal_cdf(-x), normdist::normal_cdf(x)) << "x=" << x;
    }
}

}  // namespace
