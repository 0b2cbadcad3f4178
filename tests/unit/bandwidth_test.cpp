#include "numerics/bandwidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/action_error.h"
#include "oracle/bandwidth_oracle.h"
#include "support/uniform.h"

namespace {

using bandwidth::Rule;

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

double normal(test_support::Uniform& u) {
    return std::sqrt(-2 * std::log(u())) * std::cos(6.283185307179586 * u());
}

std::vector<double> sorted_sample(int n, std::uint64_t stream,
                                  const std::function<double(test_support::Uniform&)>& f) {
    test_support::Uniform u{stream};
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x)
        v = f(u);
    std::ranges::sort(x);
    return x;
}

double width_of(const std::vector<double>& x) {
    return x.back() > x.front() ? 1.2 * (x.back() - x.front()) : 1.0;
}

// Every rule on every kind of sample set a file can bring: a finite positive
// value, the fallback named exactly where the rule cannot decide, and
// h(c x + d) = c h(x) to 1e-9 with the same fallback. Sets of up to 500
// values take their pair sums pair by pair, larger ones from binned counts.
TEST(BandwidthRules, FinitePositiveNamedAndEquivariant) {
    const auto bimodal = [](test_support::Uniform& u) {
        return u() < 0.4 ? 2 + 0.3 * normal(u) : 4.5 + 0.5 * normal(u);
    };
    struct Case {
        std::string name;
        std::vector<double> x;
        // Part of the fallback each rule names (Scott, Silverman, SJ, ISJ,
        // cross-validation); empty where the rule decides.
        std::array<std::string, 5> fallback;
    };
    const std::string none;
    std::vector<double> two(300, 0.0);
    std::fill(two.begin() + 120, two.end(), 1.0);
    std::vector<double> zeros = sorted_sample(
        2000, 5, [](test_support::Uniform& u) { return u() < 0.8 ? 0.0 : -std::log(u()); });
    const std::vector<Case> cases = {
        {"normal, 400",
         sorted_sample(400, 1, [](test_support::Uniform& u) { return normal(u); }),
         {none, none, none, none, "no minimum below the oversmoothed"}},
        {"bimodal, 5000", sorted_sample(5000, 2, bimodal), {none, none, none, none, none}},
        {"rounded to halves, 3000",
         sorted_sample(3000, 3,
                       [](test_support::Uniform& u) { return std::round(2 * normal(u)) / 2; }),
         {none, none, none, "no root as wide as a cell", "zero spread"}},
        {"two distinct values, 300",
         two,
         {none, none, none, "no root as wide as a cell", "zero spread"}},
        {"heavy tails (Cauchy), 5000",
         sorted_sample(
             5000, 4,
             [](test_support::Uniform& u) { return std::tan(3.141592653589793 * (u() - 0.5)); }),
         {none, none, none, "no root as wide as a cell", none}},
        {"80 % zeros, 2000",
         zeros,
         {"Scott on the standard deviation (interquartile range 0)",
          "Silverman on the standard deviation (interquartile range 0)", none,
          "no root as wide as a cell", "zero spread"}},
        {"one value", {3.5}, {"one value", "one value", "one value", "one value", "one value"}},
        {"all equal, 10",
         std::vector<double>(10, -2.25),
         {"values all equal", "values all equal", "values all equal", "values all equal",
          "values all equal"}},
    };
    const std::pair<double, double> maps[] = {{1e-6, 0}, {1e-3, -7}, {7.25, 3e3}, {1e6, -2e6}};
    for (const Case& c : cases)
        for (std::size_t r = 0; r < bandwidth::rules.size(); ++r) {
            const Rule rule = bandwidth::rules[r];
            const std::string what = c.name + ", " + std::string(bandwidth::name(rule));
            const bandwidth::Estimate e = bandwidth::estimate(rule, c.x, width_of(c.x));
            EXPECT_TRUE(std::isfinite(e.value) && e.value > 0) << what << ": " << e.value;
            if (c.fallback[r].empty())
                EXPECT_EQ(e.fallback, "") << what;
            else
                EXPECT_NE(e.fallback.find(c.fallback[r]), std::string::npos)
                    << what << ": \"" << e.fallback << "\"";
            for (const auto& [scale, shift] : maps) {
                std::vector<double> y(c.x.size());
                std::ranges::transform(c.x, y.begin(), [&](double v) { return scale * v + shift; });
                const bandwidth::Estimate m = bandwidth::estimate(rule, y, scale * width_of(c.x));
                EXPECT_NEAR(m.value / scale, e.value, 1e-9 * e.value)
                    << what << ", x " << scale << " + " << shift;
                EXPECT_EQ(m.fallback, e.fallback) << what << ", x " << scale << " + " << shift;
            }
        }
}

// Values at the ends of the double range: a thousand even steps scaled by
// 2^1014, whose range exceeds the largest double, keep every rule's value in
// proportion (the scaling is exact); scaled by 2^-1070, into the subnormal
// numbers, every value is still finite and positive. A thousand whole
// multiples 1 to 6 of the smallest double are closer still: each rule gives
// a positive value or refuses them, never 0; Scott's and Silverman's
// bandwidths, 1.06 and 0.9 times their standard deviation (1.7 of the
// smallest double) times 1000^(-1/5), round to 0 and are refused.
TEST(BandwidthRules, ExtremeMagnitudes) {
    std::vector<double> x, huge, tiny, multiples;
    for (int i = 0; i < 1000; ++i) {
        x.push_back(i - 500);
        huge.push_back(std::ldexp(i - 500, 1014));
        tiny.push_back(std::ldexp(i - 500, -1070));
        multiples.push_back((1 + i % 6) * std::ldexp(1.0, -1074));
    }
    std::ranges::sort(multiples);
    long double mean = 0, squares = 0;  // of the multiples, in units of the smallest double
    for (int i = 0; i < 1000; ++i)
        mean += (1 + i % 6) / 1000.0L;
    for (int i = 0; i < 1000; ++i)
        squares += ((1 + i % 6) - mean) * ((1 + i % 6) - mean);
    const long double rule_of_thumb = 0.9L * std::sqrt(squares / 999) * std::pow(1000.0L, -0.2L);
    ASSERT_LT(1.06L / 0.9L * rule_of_thumb, 0.5L) << "Scott's bandwidth rounds to 0";
    for (const Rule rule : bandwidth::rules) {
        const double h = bandwidth::estimate(rule, x, 1200).value;
        const bandwidth::Estimate e = bandwidth::estimate(rule, huge, std::ldexp(1200, 1014));
        EXPECT_NEAR(std::ldexp(e.value, -1014), h, 1e-9 * h) << bandwidth::name(rule);
        const double t = bandwidth::estimate(rule, tiny, std::ldexp(1200, -1070)).value;
        EXPECT_TRUE(std::isfinite(t) && t > 0) << bandwidth::name(rule) << ": " << t;
        const std::string refusal = "the " + std::string(bandwidth::name(rule)) +
                                    " bandwidth of these values lies below the smallest positive "
                                    "double: they lie too close together";
        try {
            const double m =
                bandwidth::estimate(rule, multiples, multiples.back() - multiples.front()).value;
            EXPECT_TRUE(std::isfinite(m) && m > 0) << bandwidth::name(rule) << ": " << m;
            EXPECT_TRUE(rule != Rule::scott && rule != Rule::silverman) << bandwidth::name(rule);
        } catch (const numerics::ActionError& refused) {
            EXPECT_EQ(refused.what(), refusal);
        }
    }
}

// A thousand values in four steps at the foot of the subnormal numbers: the
// bins are sized in extended precision, so the binned sums still see every
// step and give the spread and the fallback summed pair by pair (within the
// binned sums' 2e-4). With steps of the smallest double the spreads
// themselves round to 0, with the pilot bandwidths too where nine values in
// ten are at 0: both ways refuse the values alike, naming the rule.
TEST(BandwidthRules, SubnormalSteps) {
    const auto steps = [](double step, int zeros) {
        std::vector<double> x;  // `zeros` values at 0, the rest spread evenly over three steps up
        for (int i = 0; i < 1000; ++i)
            x.push_back(i < zeros ? 0 : (1 + 3 * (i - zeros) / (1000 - zeros)) * step);
        return x;
    };
    struct Outcome {
        bandwidth::Estimate estimate;
        std::string refusal;
    };
    const auto outcome = [](Rule rule, const std::vector<double>& x, bandwidth::Sums sums) {
        try {
            return Outcome{bandwidth::estimate(rule, x, 1.2 * x.back(), sums), ""};
        } catch (const numerics::ActionError& e) {
            return Outcome{{}, e.what()};
        }
    };
    const double smallest = std::ldexp(1, -1074);
    const struct {
        const char* name;
        std::vector<double> x;
        bool refused;
    } cases[] = {{"steps of 2^-1066", steps(std::ldexp(1, -1066), 250), false},
                 {"steps of the smallest double", steps(smallest, 250), true},
                 {"nine in ten at 0, the rest one to three steps up", steps(smallest, 900), true}};
    for (const auto& c : cases)
        for (const Rule rule : {Rule::sheather_jones, Rule::cross_validation}) {
            const std::string what =
                std::string(c.name) + ", " + std::string(bandwidth::name(rule));
            const Outcome exact = outcome(rule, c.x, bandwidth::Sums::exact);
            const Outcome binned = outcome(rule, c.x, bandwidth::Sums::binned);
            EXPECT_NEAR(binned.estimate.value, exact.estimate.value, 2e-4 * exact.estimate.value)
                << what;
            EXPECT_EQ(binned.estimate.fallback, exact.estimate.fallback) << what;
            EXPECT_EQ(binned.refusal, exact.refusal) << what;
            EXPECT_EQ(exact.refusal, c.refused ? "the " + std::string(bandwidth::name(rule)) +
                                                     " bandwidth of these values lies below the "
                                                     "smallest positive double: they lie too "
                                                     "close together"
                                               : "")
                << what;
        }
}

// Ten million values, more than a test can sum pair by pair: every rule
// still gives a finite positive spread.
TEST(BandwidthRules, TenMillionValues) {
    std::vector<double> x(10'000'000);
    for (std::size_t i = 0; i < x.size(); ++i)  // sorted by construction, two crowds
        x[i] =
            i < 4'000'000 ? std::sqrt(static_cast<double>(i)) : 3e3 + 1e-3 * static_cast<double>(i);
    for (const Rule rule : bandwidth::rules) {
        const bandwidth::Estimate e = bandwidth::estimate(rule, x, 2e4);
        EXPECT_TRUE(std::isfinite(e.value) && e.value > 0)
            << bandwidth::name(rule) << ": " << e.value;
    }
}

// Three tight crowds of six values, 0.05 apart, at a fifth, a half and four
// fifths of [0, 8.5], over 36 values drawn uniformly on it: the score has a
// minimum near 0.18, where the crowds are resolved, and a shallower one near
// 0.54, where the background is; only the score's leave-one-out term tells
// the two apart, the integral of the squared estimate alone falling all the way.
TEST(BandwidthRules, CrossValidationTakesTheDeeperOfTwoMinima) {
    std::vector<double> x =
        sorted_sample(36, 71, [](test_support::Uniform& u) { return 8.5 * u(); });
    for (const double centre : {1.7, 4.25, 6.8})
        for (int j = 0; j < 6; ++j)
            x.push_back(centre + 0.05 * (j - 2.5));
    std::ranges::sort(x);
    const long double deeper = oracle::cross_validation_minimum(x, 0.02L, 2, 600);
    const long double shallower = oracle::cross_validation_minimum(x, 0.45L, 2, 200);
    ASSERT_NEAR(deeper, 0.18, 0.01);
    ASSERT_NEAR(shallower, 0.54, 0.02);
    ASSERT_LT(oracle::cross_validation_score(x, deeper),
              oracle::cross_validation_score(x, shallower));
    const struct {
        bandwidth::Sums sums;
        double tolerance;  // relative: the exact search's, and that of the binned sums
    } cases[] = {{bandwidth::Sums::exact, 1e-7}, {bandwidth::Sums::binned, 2e-4}};
    for (const auto& c : cases) {
        const bandwidth::Estimate e =
            bandwidth::estimate(Rule::cross_validation, x, width_of(x), c.sums);
        EXPECT_EQ(e.fallback, "");
        EXPECT_NEAR(e.value, deeper, c.tolerance * deeper)
            << (c.sums == bandwidth::Sums::exact ? "exact sums" : "binned sums");
    }
}

std::vector<double> faithful(const std::string& column) {
    std::ifstream in(KERNOVA_EXAMPLES_DIR "/faithful.csv");
    std::string line;
    std::getline(in, line);
    const int at = line.starts_with(column) ? 0 : 1;
    std::vector<double> x;
    while (std::getline(in, line)) {
        std::replace(line.begin(), line.end(), ',', ' ');
        double v[2];
        std::istringstream(line) >> v[0] >> v[1];
        x.push_back(v[at]);
    }
    std::ranges::sort(x);
    return x;
}

// The Old Faithful data (272 values, summed pair by pair). Scott's and
// Silverman's rules are R's bw.nrd and bw.nrd0 to their printed digits.
// R's Sheather–Jones and cross-validation (bw.SJ "ste", bw.ucv) bin the
// values on 1000 bins and stop their search within 0.1 of its lower end,
// 0.01 hmax: within that of R's figure; the exact values agree to 1e-6 with
// an independent pair-by-pair computation (bisection on the same equation,
// and on a fine grid of the same score). The improved Sheather–Jones is
// compared with the algorithm of the paper computed independently from
// unbinned cosine sums (Python, solved by bisection): within 1e-5, the cost
// of the 2^14 cells.
TEST(BandwidthRules, OldFaithful) {
    struct Case {
        const char* column;
        Rule rule;
        double expected;
        double tolerance;
    };
    const double hmax_eruptions = 1.144 * 1.141371251105208 * std::pow(272, -0.2);
    const double hmax_waiting = 1.144 * 13.594973789999397 * std::pow(272, -0.2);
    const Case cases[] = {
        {"eruptions", Rule::silverman, 0.334777, 1e-6},
        {"eruptions", Rule::scott, 0.394293, 1e-6},
        {"eruptions", Rule::sheather_jones, 0.140044, 0.01 * hmax_eruptions},
        {"eruptions", Rule::sheather_jones, 0.13968310464508987, 1e-6 * 0.14},
        {"eruptions", Rule::cross_validation, 0.101919, 0.01 * hmax_eruptions},
        {"eruptions", Rule::cross_validation, 0.10318353661021862, 1e-6 * 0.1},
        {"eruptions", Rule::improved_sheather_jones, 0.1248959496018631, 1e-5 * 0.125},
        {"waiting", Rule::silverman, 3.987559, 1e-6},
        {"waiting", Rule::scott, 4.696458, 1e-6},
        {"waiting", Rule::sheather_jones, 2.504371, 0.01 * hmax_waiting},
        {"waiting", Rule::sheather_jones, 2.496844597770756, 1e-6 * 2.5},
        {"waiting", Rule::cross_validation, 2.658185, 0.01 * hmax_waiting},
        {"waiting", Rule::cross_validation, 2.6582220819263824, 1e-6 * 2.66},
        {"waiting", Rule::improved_sheather_jones, 2.642363247236023, 1e-5 * 2.64},
    };
    for (const Case& c : cases) {
        const std::vector<double> x = faithful(c.column);
        ASSERT_EQ(x.size(), 272u) << c.column;
        const bandwidth::Estimate e = bandwidth::estimate(c.rule, x, width_of(x));
        EXPECT_NEAR(e.value, c.expected, c.tolerance)
            << c.column << ", " << bandwidth::name(c.rule);
        EXPECT_EQ(e.fallback, "") << c.column << ", " << bandwidth::name(c.rule);
    }
}

}  // namespace
