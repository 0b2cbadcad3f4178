// Positions binned in one call or two, their runs shared among the cores
// and, where the processor has them, among vector lanes, against the same
// positions added one at a time: every bin must hold the same moments, bit
// for bit, whatever walked it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "numerics/binned_sums.h"

namespace {

using numerics::BinnedPositions;

// Each finest bin's sums for a column at its centre and a spread of one bin,
// where every moment counts and none is scaled away.
std::vector<double> sums_of_each_bin(const BinnedPositions& bins) {
    const double width = BinnedPositions::width(0);
    std::vector<double> sums;
    for (std::int64_t j = 0; j < std::int64_t{1} << BinnedPositions::finest_bits; ++j) {
        double s0 = 0, s1 = 0, s2 = 0;
        bins.add_finest_bin(j, (static_cast<double>(j) + 0.5) * width, width, s0, s1, s2);
        sums.insert(sums.end(), {s0, s1, s2});
    }
    return sums;
}

std::vector<double> binned_whole(const std::vector<double>& positions) {
    BinnedPositions bins;
    bins.add_sorted(static_cast<std::int64_t>(positions.size()),
                    [&](std::int64_t i) { return positions[i]; });
    return sums_of_each_bin(bins);
}

// In two calls, the second beginning inside a run: its bin goes on from
// the moments the first left.
std::vector<double> binned_in_halves(const std::vector<double>& positions) {
    BinnedPositions bins;
    const auto half = static_cast<std::int64_t>(positions.size() / 2);
    bins.add_sorted(half, [&](std::int64_t i) { return positions[i]; });
    bins.add_sorted(static_cast<std::int64_t>(positions.size()) - half,
                    [&](std::int64_t i) { return positions[half + i]; });
    return sums_of_each_bin(bins);
}

std::vector<double> binned_one_by_one(const std::vector<double>& positions) {
    BinnedPositions bins;
    for (const double p : positions)
        bins.add_sorted(1, [p](std::int64_t) { return p; });
    return sums_of_each_bin(bins);
}

TEST(BinnedPositions, RunsWalkedTogetherGiveTheMomentsOfOneWalk) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> anywhere(0, 1);
    std::normal_distribution<double> cluster(0.3, 1e-4);  // a few bins, crowded
    std::vector<double> spread_out, crowded, one_bin, few;
    for (int i = 0; i < 60000; ++i)
        spread_out.push_back(i % 3 ? anywhere(rng) : std::clamp(cluster(rng), 0.0, 1.0));
    spread_out.insert(spread_out.end(), {0.0, 0.0, 1.0, 1.0, 0.5, 0.5, 0.5});
    for (int i = 0; i < 30000; ++i)
        crowded.push_back(std::clamp(cluster(rng), 0.0, 1.0));
    for (int i = 0; i < 5000; ++i)
        one_bin.push_back(0.7 + anywhere(rng) * 1e-5);
    few = {0.1, 0.2, 0.2};
    for (std::vector<double>* positions : {&spread_out, &crowded, &one_bin, &few}) {
        std::sort(positions->begin(), positions->end());
        const std::vector<double> one_by_one = binned_one_by_one(*positions);
        EXPECT_EQ(binned_whole(*positions), one_by_one) << positions->size() << " positions";
        EXPECT_EQ(binned_in_halves(*positions), one_by_one) << positions->size() << " positions";
    }
}

}  // namespace
