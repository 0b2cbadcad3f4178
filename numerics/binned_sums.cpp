#include "numerics/binned_sums.h"

#include <algorithm>
#include <cmath>

#include "numerics/parallel.h"

namespace numerics {

namespace {

constexpr int highest_level = BinnedPositions::finest_bits;  // one bin
constexpr int terms = BinnedPositions::moments - 2;          // Hermite terms 0 .. 6
// A bin whose centre lies further from the column than this many spreads
// adds nothing a double can hold.
constexpr double beyond_reach = 40;

// (-1)^k / k!
constexpr std::array<double, terms> signed_inverse_factorials = {
    1.0, -1.0, 1.0 / 2, -1.0 / 6, 1.0 / 24, -1.0 / 120, 1.0 / 720};

// Adds the sums of a bin whose centre lies v spreads from the column, from
// the moments m of eps, its positions' offsets from the centre in spreads.
void add_moments(const std::array<double, BinnedPositions::moments>& m, double v, double& s0,
                 double& s1, double& s2) {
    double a = 0, b = 0, c = 0;
    double previous = 0, hermite = 1;  // He_{k-1}(v), He_k(v)
    for (int k = 0; k < terms; ++k) {
        const double t = hermite * signed_inverse_factorials[k];
        a += t * m[k];
        b += t * m[k + 1];
        c += t * m[k + 2];
        const double next = v * hermite - k * previous;
        previous = hermite;
        hermite = next;
    }
    const double weight = std::exp(-v * v / 2);
    s0 += weight * a;
    s1 += weight * (v * a + b);
    s2 += weight * (v * v * a + 2 * v * b + c);
}

}  // namespace

void BinnedPositions::add_finest_bin(std::int64_t j, double h, double sigma, double& s0, double& s1,
                                     double& s2) const {
    const std::vector<Moments>& bins = levels_[0];
    const auto n = static_cast<std::int64_t>(bins.size());
    const std::int64_t place = ((j % (2 * n)) + 2 * n) % (2 * n);
    const bool mirrored = place >= n;
    const Moments& m = bins[static_cast<std::size_t>(mirrored ? 2 * n - 1 - place : place)];
    if (m[0] == 0) return;
    const double width = BinnedPositions::width(0);
    const double ratio = width / sigma;
    Moments scaled;
    double power = 1;
    for (int k = 0; k < moments; ++k) {
        scaled[k] = (mirrored && k % 2 == 1 ? -m[k] : m[k]) * power;
        power *= ratio;
    }
    add_moments(scaled, ((static_cast<double>(j) + 0.5) * width - h) / sigma, s0, s1, s2);
}

// The coarsest level whose bins are at most sigma / 8 wide.
int BinnedPositions::level(double sigma) {
    const int level = static_cast<int>(std::floor(std::log2(sigma / 8))) + highest_level;
    return std::clamp(level, 0, highest_level);
}

std::int64_t BinnedPositions::first_inner_bin(double h, double half_width, double width) {
    return static_cast<std::int64_t>(std::ceil((h - half_width) / width));
}

std::int64_t BinnedPositions::last_inner_bin(double h, double half_width, double width) {
    return static_cast<std::int64_t>(std::floor((h + half_width) / width)) - 1;
}

BinnedPositions::BinnedPositions()
    : levels_(1, std::vector<Moments>(std::size_t{1} << finest_bits, Moments{})) {}

// A bin of the next level holds two: the lower one's centre lies a quarter
// of the new width below the new centre, the upper one's a quarter above,
// and offsets halve in the wider unit. Binomial expansion moves the moments.
void BinnedPositions::finish() {
    levels_.resize(1);
    std::array<std::array<double, moments>, moments> binomial{};
    for (int k = 0; k < moments; ++k) {
        binomial[k][0] = binomial[k][k] = 1;
        for (int j = 1; j < k; ++j)
            binomial[k][j] = binomial[k - 1][j - 1] + binomial[k - 1][j];
    }
    // binomial[k][j] 0.5^j quarter^(k - j), for the lower child and the upper.
    std::array<std::array<std::array<double, moments>, moments>, 2> weight{};
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < moments; ++k)
            for (int j = 0; j <= k; ++j)
                weight[side][k][j] =
                    binomial[k][j] * std::pow(0.5, j) * std::pow(side ? 0.25 : -0.25, k - j);
    const auto shifted = [&](const Moments& child, int side) {
        Moments moved{};
        for (int k = 0; k < moments; ++k)
            for (int j = 0; j <= k; ++j)
                moved[k] += weight[side][k][j] * child[j];
        return moved;
    };
    for (int level = 1; level <= highest_level; ++level) {
        const std::vector<Moments>& finer = levels_.back();
        std::vector<Moments> coarser(finer.size() / 2);
        for (std::size_t b = 0; b < coarser.size(); ++b) {
            const Moments low = shifted(finer[2 * b], 0), high = shifted(finer[2 * b + 1], 1);
            for (int k = 0; k < moments; ++k)
                coarser[b][k] = low[k] + high[k];
        }
        levels_.push_back(std::move(coarser));
    }
}

bool BinnedPositions::serves(double sigma) { return sigma / 8 >= std::ldexp(1.0, -finest_bits); }

void BinnedPositions::kernel_sums(std::span<const double> columns, double sigma, double half_width,
                                  std::span<double> w, std::span<double> uw,
                                  std::span<double> uuw) const {
    const int at = level(sigma);
    const std::vector<Moments>& bins = levels_[at];
    const auto n = static_cast<std::int64_t>(bins.size());
    const double width = BinnedPositions::width(at);
    // The moments of eps = offset * width / sigma, for bins as they are and
    // for their mirror images, whose odd moments change sign.
    std::vector<Moments> upright(bins.size()), mirrored(bins.size());
    const double ratio = width / sigma;
    for (std::size_t b = 0; b < bins.size(); ++b) {
        double power = 1;
        for (int k = 0; k < moments; ++k) {
            upright[b][k] = bins[b][k] * power;
            mirrored[b][k] = k % 2 == 0 ? upright[b][k] : -upright[b][k];
            power *= ratio;
        }
    }
    for_each_share(
        static_cast<std::int64_t>(columns.size()), 1, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t g = begin; g < end; ++g) {
                const double h = columns[g];
                const std::int64_t first = first_inner_bin(h, half_width, width);
                const std::int64_t last = last_inner_bin(h, half_width, width);
                double s0 = 0, s1 = 0, s2 = 0;
                for (std::int64_t j = first; j <= last; ++j) {
                    // Bin j of the line: period 2n, the second half mirrored at 1.
                    const std::int64_t place = ((j % (2 * n)) + 2 * n) % (2 * n);
                    const Moments& m = place < n
                                           ? upright[place]
                                           : mirrored[static_cast<std::size_t>(2 * n - 1 - place)];
                    if (m[0] == 0) continue;
                    const double v = ((static_cast<double>(j) + 0.5) * width - h) / sigma;
                    if (std::fabs(v) > beyond_reach) continue;
                    add_moments(m, v, s0, s1, s2);
                }
                w[g] = s0;
                uw[g] = s1;
                uuw[g] = s2;
            }
        });
}

}  // namespace numerics
