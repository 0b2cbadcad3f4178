// The lane kernel behind the kernel sums and the sensed densities: every
// build the processor runs must follow the literal sums, and the two builds
// must agree bit for bit, so that a picture never depends on the processor
// that drew it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "numerics/gauss_lanes.h"

namespace {

using numerics::GaussLiteral;

struct Fixture {
    std::vector<double> centres, columns;
    std::vector<std::int64_t> first, last;
    double sigma;
};

// Centres in order (or shuffled), and for each of 37 columns the window from
// the last centre below h - f to the last one below h + f.
Fixture make(double sigma, bool ordered) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> position(-1.0, 2.0);
    Fixture f{std::vector<double>(900), {}, {}, {}, sigma};
    for (double& p : f.centres)
        p = position(rng);
    std::sort(f.centres.begin(), f.centres.end());
    const double reach = 6.4378980788680416 * sigma;
    const auto below = [&](double x) {
        return std::max<std::int64_t>(
            0, std::lower_bound(f.centres.begin(), f.centres.end(), x) - f.centres.begin() - 1);
    };
    for (int g = 0; g < 37; ++g) {
        const double h = g / 36.0;
        f.columns.push_back(h);
        f.first.push_back(below(h - reach));
        f.last.push_back(below(h + reach));
    }
    if (!ordered) std::shuffle(f.centres.begin(), f.centres.end(), rng);
    return f;
}

using Kernel = void (*)(const numerics::GaussWindows&, GaussLiteral, bool,
                        const numerics::GaussSums&, int);

std::vector<double> sums(const Fixture& f, Kernel kernel, GaussLiteral literal, bool ordered) {
    const std::size_t n = f.columns.size();
    std::vector<double> all(3 * n);
    const numerics::GaussSums out{{all.data(), n}, {all.data() + n, n}, {all.data() + 2 * n, n}};
    for (std::size_t g0 = 0; g0 < n; g0 += numerics::kGaussLanes)
        kernel({f.centres, f.columns, f.first, f.last, f.sigma}, literal, ordered, out,
               static_cast<int>(g0));
    return all;
}

// The builds this processor runs: the baseline everywhere, AVX2 where present.
struct Build {
    const char* name;
    Kernel kernel;
};

std::vector<Build> builds_here() {
    std::vector<Build> builds{{"baseline", numerics::baseline::sum_lanes}};
    if (__builtin_cpu_supports("avx2")) builds.push_back({"avx2", numerics::avx2::sum_lanes});
    return builds;
}

// The literal sums of each column, term by term in the order of the centres
// with each partial sum a double, and what rounding may move them by: a
// lane's weight is within an ulp or two of its u, which the exponential of
// -u^2 / 2 magnifies u^2 times, so each term counts |term| (1 + u^2).
struct Literal {
    std::vector<double> sums, magnitude;  // w, uw, uuw after each other, as sums() gives them
};

Literal literal_sums(const Fixture& f, GaussLiteral literal) {
    const std::size_t n = f.columns.size();
    Literal l{std::vector<double>(3 * n), std::vector<double>(3 * n)};
    for (std::size_t g = 0; g < n; ++g)
        for (std::int64_t k = f.first[g]; k <= f.last[g]; ++k) {
            const long double u = (f.centres[k] - static_cast<long double>(f.columns[g])) / f.sigma;
            long double terms[3] = {};  // the density sums w alone
            if (literal == GaussLiteral::kernel_sums) {
                const double stored_u = static_cast<double>(u);
                const double q = static_cast<long double>(stored_u) * stored_u;
                const double w = std::exp(-static_cast<long double>(q) / 2);
                terms[0] = w;
                terms[1] = static_cast<long double>(stored_u) * w;
                terms[2] = static_cast<long double>(q) * w;
            } else {
                terms[0] = std::exp(-(u * u) / 2);
            }
            for (std::size_t s = 0; s < 3; ++s) {
                double& sum = l.sums[s * n + g];
                sum = sum + terms[s];
                l.magnitude[s * n + g] += static_cast<double>(std::fabs(terms[s]) * (1 + u * u));
            }
        }
    return l;
}

// Seen: at most 2.7e-16 of that bound. An exponential off by 1e-9, a lost
// term or a wrong window lies far outside.
TEST(GaussLanes, EveryBuildHereFollowsTheLiteralSums) {
    for (const Build& build : builds_here())
        for (GaussLiteral literal : {GaussLiteral::kernel_sums, GaussLiteral::density})
            for (double sigma : {0.002, 0.03, 0.2})
                for (bool ordered : {true, false}) {
                    const Fixture f = make(sigma, ordered);
                    const std::vector<double> got = sums(f, build.kernel, literal, ordered);
                    const Literal want = literal_sums(f, literal);
                    const char* names[] = {"w", "uw", "uuw"};
                    const std::size_t n = f.columns.size();
                    for (std::size_t i = 0; i < got.size(); ++i)
                        ASSERT_NEAR(got[i], want.sums[i], 1e-15 * want.magnitude[i])
                            << build.name << ", sigma " << sigma << (ordered ? "" : ", unordered")
                            << (literal == GaussLiteral::density ? ", density" : "") << ", sum of "
                            << names[i / n] << ", column " << i % n;
                }
}

// A picture must never depend on the processor that drew it.
TEST(GaussLanes, BothBuildsAgreeBitForBit) {
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 build to compare on this processor";
    for (GaussLiteral literal : {GaussLiteral::kernel_sums, GaussLiteral::density})
        for (double sigma : {0.002, 0.03, 0.2})
            for (bool ordered : {true, false}) {
                const Fixture f = make(sigma, ordered);
                ASSERT_EQ(sums(f, numerics::avx2::sum_lanes, literal, ordered),
                          sums(f, numerics::baseline::sum_lanes, literal, ordered))
                    << "sigma " << sigma << (ordered ? "" : ", unordered");
            }
}

}  // namespace
