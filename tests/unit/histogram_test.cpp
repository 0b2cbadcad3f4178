// The histogram under the density held to numpy.histogram(values, bins='fd'
// or N, density=True), run by Debian's python3 on the same values written
// with every digit: the same edges and bar heights, on the cases where a
// rule, an edge or a last bin is easy to get wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "estimate/histogram.h"
#include "support/uniform.h"

namespace {

struct HistogramCase {
    std::string name;
    std::vector<double> values;  // sorted
    std::optional<int> bins;
};

void PrintTo(const HistogramCase& c, std::ostream* out) { *out << c.name; }

std::vector<double> normalish(int n, std::uint64_t stream) {
    std::vector<double> v = test_support::sorted_uniform(n, 0, 1, stream),
                        w = test_support::sorted_uniform(n, 0, 1, stream + 1);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = (v[i] + w[i] + test_support::sorted_uniform(1, 0, 1, stream + 2 + i)[0]) * 10 - 15;
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<double> rounded(int n, double step) {
    std::vector<double> v = normalish(n, 21);
    for (double& x : v)
        x = std::round(x / step) * step;
    std::sort(v.begin(), v.end());
    return v;
}

// Most values at one point, a few beside: the interquartile range is 0.
std::vector<double> mostly_one_point() {
    std::vector<double> v(90, 3.0);
    for (double x : test_support::sorted_uniform(10, 0, 10, 23))
        v.push_back(x);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<HistogramCase> cases() {
    return {
        {"Uniform", test_support::sorted_uniform(1000, 0, 1, 1), {}},
        {"Normalish", normalish(2345, 3), {}},
        {"RoundedToTenths", rounded(5000, 0.1), {}},
        {"RoundedToWholes", rounded(700, 1.0), {}},
        {"PointMass", std::vector<double>(50, 2.5), {}},
        {"MostlyOnePoint", mostly_one_point(), {}},
        {"TwoValues", {1.0, 2.0}, {}},
        {"FarFromZero", test_support::sorted_uniform(999, 1e9, 1e9 + 1e-3, 5), {}},
        {"BinsAsked", normalish(800, 7), 17},
        {"OneBinAsked", test_support::sorted_uniform(100, -1, 1, 9), 1},
        {"BinsAskedOfAPointMass", std::vector<double>(9, -4.0), 5},
    };
}

// numpy's edges and densities for the values, each with every digit.
std::pair<std::vector<double>, std::vector<double>> numpy_histogram(const HistogramCase& c) {
    const std::string path = testing::TempDir() + "histogram_" + c.name + ".txt";
    {
        std::ofstream out(path);
        out << std::setprecision(17);
        for (double v : c.values)
            out << v << '\n';
    }
    const std::string bins = c.bins ? std::to_string(*c.bins) : "'fd'";
    const std::string command =
        "/usr/bin/python3 -c \"import numpy as np; v = np.loadtxt('" + path +
        "', ndmin=1); d, e = np.histogram(v, bins=" + bins +
        ", density=True); print(len(e)); [print(repr(float(x))) for x in e]; "
        "[print(repr(float(x))) for x in d]\"";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    if (pipe) {
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    std::istringstream in(text);
    std::size_t edges = 0;
    in >> edges;
    std::vector<double> e(edges), d(edges ? edges - 1 : 0);
    for (double& x : e)
        in >> x;
    for (double& x : d)
        in >> x;
    return {e, d};
}

class HistogramAgainstNumpy : public testing::TestWithParam<HistogramCase> {};

TEST_P(HistogramAgainstNumpy, HasItsEdgesAndBars) {
    const HistogramCase& c = GetParam();
    const auto [edges, density] = numpy_histogram(c);
    ASSERT_FALSE(edges.empty()) << c.name << ": numpy gave nothing";
    const estimate::Histogram h = estimate::histogram(c.values, c.bins);
    ASSERT_EQ(h.edges.size(), edges.size()) << c.name;
    for (std::size_t k = 0; k < edges.size(); ++k)
        ASSERT_EQ(h.edges[k], edges[k]) << c.name << " edge " << k;
    for (std::size_t k = 0; k < density.size(); ++k)
        ASSERT_NEAR(h.density[k], density[k], 1e-14 * density[k]) << c.name << " bin " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, HistogramAgainstNumpy, testing::ValuesIn(cases()),
                         [](const auto& row) { return row.param.name; });

// The rule's bins stop at the most a figure shows.
TEST(Histogram, TheRuleTakesNoMoreThanTheMostBins) {
    std::vector<double> v(1000, 0.0);
    v.push_back(1e12);
    v[0] = -1e-9;
    std::sort(v.begin(), v.end());
    // The interquartile range is 0 here: one bin.
    EXPECT_EQ(estimate::freedman_diaconis_bins(v), 1);
    std::vector<double> w = test_support::sorted_uniform(1000, 0, 1, 31);
    w.push_back(1e12);
    EXPECT_EQ(estimate::freedman_diaconis_bins(w), estimate::kMostBins);
}

}  // namespace
