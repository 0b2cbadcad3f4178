#include "numerics/bandwidth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "numerics/action_error.h"
#include "numerics/parallel.h"

namespace bandwidth {
namespace {

constexpr long double sqrt_2pi = 2.506628274631000502415765284811045253L;
constexpr long double sqrt_pi = 1.772453850905516027298167483341145183L;
constexpr long double pi = std::numbers::pi_v<long double>;

// Runs work(begin, end, chunk) over [0, count) cut into at most `chunks`
// pieces of fixed bounds, spread over the cores; results kept by chunk and
// combined in chunk order stay the same whichever core took which chunk.
template <class Work>
void for_each_chunk(std::int64_t count, std::int64_t chunks, const Work& work) {
    const std::int64_t grain = std::max<std::int64_t>(1, (count + chunks - 1) / chunks);
    numerics::for_each_share(count, grain, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t chunk = begin; chunk < end; chunk += grain)
            work(chunk, std::min(end, chunk + grain), chunk / grain);
    });
}
constexpr std::int64_t chunks = 16;
// Fewer for few values, whose work would not pay for the chunks' buffers.
std::int64_t chunks_for(std::size_t count) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(count / 65536), 1, chunks);
}

// The spread of sorted values: their standard deviation and interquartile
// range, the quartiles interpolated between neighbours at (n - 1) p; summed
// in order, so that the rule of thumb the window sets its spread by keeps
// its every bit.
struct Spread {
    long double s = 0;
    long double iqr = 0;
    // min(s, IQR / divisor), or s alone where the quartiles coincide.
    long double scale(long double divisor) const {
        return iqr > 0 ? std::min(s, iqr / divisor) : s;
    }
};

Spread spread_of(std::span<const double> sorted) {
    const auto n = static_cast<long double>(sorted.size());
    long double sum = 0;
    for (const double x : sorted)
        sum += x;
    const long double mean = sum / n;
    long double squares = 0;
    for (const double x : sorted)
        squares += (x - mean) * (x - mean);
    const auto quantile = [&](long double p) {
        const long double at = (n - 1) * p;
        const auto below = static_cast<std::size_t>(at);
        const long double above = below + 1 < sorted.size() ? sorted[below + 1] : sorted[below];
        return sorted[below] + (at - below) * (above - sorted[below]);
    };
    return {std::sqrt(squares / (n - 1)), quantile(0.75L) - quantile(0.25L)};
}

// A root of f in [a, b], where f(a) and f(b) differ in sign, by Brent's
// method: bisection keeps the bracket, so it always ends, and interpolation
// makes it fast where f is smooth. The root is found to 1e-15 relative, far
// below what the rules' equivariance asks.
template <class F>
long double brent_root(const F& f, long double a, long double b, long double fa, long double fb) {
    if (fa == 0) return a;
    if (fb == 0) return b;
    long double c = a, fc = fa, d = b - a, e = d;
    for (int iteration = 0; iteration < 300; ++iteration) {
        if ((fb > 0) == (fc > 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const long double tolerance = 1e-15L * std::fabs(b) + std::numeric_limits<double>::min();
        const long double middle = (c - b) / 2;
        if (std::fabs(middle) <= tolerance || fb == 0) return b;
        if (std::fabs(e) >= tolerance && std::fabs(fa) > std::fabs(fb)) {
            long double p, q;
            const long double s = fb / fa;
            if (a == c) {
                p = 2 * middle * s;
                q = 1 - s;
            } else {
                const long double r = fb / fc, t = fa / fc;
                p = s * (2 * middle * t * (t - r) - (b - a) * (r - 1));
                q = (t - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            if (2 * p < std::min(3 * middle * q - std::fabs(tolerance * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = middle;
                e = d;
            }
        } else {
            d = middle;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tolerance ? d : (middle > 0 ? tolerance : -tolerance);
        fb = f(b);
    }
    return b;
}

// A function of u = d / g summed over the pairs of values at distance d;
// beyond `reach` it is nothing beside the sums it joins.
struct PairTerm {
    double (*of)(double u);
    double reach;
};

// Where linear binning puts each of sorted values on bins of width `bin`,
// for counts that take pairs up to `reach` bins apart. Values further apart
// than that share no pair the counts take, so the values fall into runs with
// no wider gap; each run's places are taken from its own first value, and
// each run starts more than the reach above the last bin of the run before.
// So a far value neither rounds away the places of the rest nor carries the
// bins' numbers past what an integer holds. The places are worked out in
// double, as fast as the values are read, unless the bins are subnormal or
// the values span more than the double range: then in extended precision.
class BinPlaces {
  public:
    BinPlaces(std::span<const double> sorted, long double bin, std::int64_t reach)
        : sorted_(sorted),
          bin_(bin),
          narrow_bin_(static_cast<double>(bin)),
          narrow_(std::isnormal(narrow_bin_) && std::isfinite(sorted.back() - sorted.front())) {
        const auto n = static_cast<std::int64_t>(sorted.size());
        const long double gap = reach * bin;
        const double narrow_gap = static_cast<double>(gap);
        std::vector<std::vector<std::int64_t>> breaks(chunks);
        for_each_chunk(n, chunks, [&](std::int64_t begin, std::int64_t end, std::int64_t chunk) {
            for (std::int64_t i = std::max<std::int64_t>(begin, 1); i < end; ++i)
                if (narrow_ ? sorted[i] - sorted[i - 1] > narrow_gap
                            : static_cast<long double>(sorted[i]) - sorted[i - 1] > gap)
                    breaks[chunk].push_back(i);
        });
        start_ = {0};
        for (const auto& b : breaks)
            start_.insert(start_.end(), b.begin(), b.end());
        first_bin_ = {0};
        for (std::size_t r = 1; r < start_.size(); ++r)
            first_bin_.push_back(at(start_[r] - 1, r - 1).bin + 1 + reach + 1);
    }

    struct Place {
        std::int64_t bin;  // the bin at or below the value
        double fraction;   // how far along it to the next, in [0, 1)
    };
    // The run that holds value i.
    std::size_t run_of(std::int64_t i) const {
        return static_cast<std::size_t>(std::ranges::upper_bound(start_, i) - start_.begin()) - 1;
    }
    // The run after `run` begins at value next_start(run).
    std::int64_t next_start(std::size_t run) const {
        return run + 1 < start_.size() ? start_[run + 1]
                                       : static_cast<std::int64_t>(sorted_.size());
    }
    // t >= 0 in both: the values are sorted.
    Place at(std::int64_t i, std::size_t run) const {
        if (narrow_) {
            const double t = (sorted_[i] - sorted_[start_[run]]) / narrow_bin_;
            const auto below = static_cast<std::int64_t>(t);
            return {first_bin_[run] + below, t - static_cast<double>(below)};
        }
        const long double t = (static_cast<long double>(sorted_[i]) - sorted_[start_[run]]) / bin_;
        const auto below = static_cast<std::int64_t>(t);
        return {first_bin_[run] + below, static_cast<double>(t - static_cast<long double>(below))};
    }

  private:
    std::span<const double> sorted_;
    long double bin_;
    double narrow_bin_;
    bool narrow_;                          // places in double
    std::vector<std::int64_t> start_;      // each run's first value
    std::vector<std::int64_t> first_bin_;  // the bin of each run's first value
};

// Sums over the pairs i < j of a term of (x_j - x_i) / g: pair by pair, or
// from linear-binned counts. Linear binning splits each value between the two
// bin centres around it in proportion to its distance, which keeps each
// value's mass and mean; the counts of bin pairs at each distance are then
// taken once, and a sum at any g in the range they were made for is a sum
// over bin distances. Bins a sixteenth of the smallest g asked for move the
// Sheather–Jones and cross-validation spreads by up to about 2e-4 relative
// on a few hundred to a few thousand values (less on more), and up to about
// 4e-4 where the cross-validation minimum lies near the lower end of its
// search (3.7e-4 seen on a thousand normal values, at twice that end)
// (tests/sweep/bandwidth_sweep_test.cpp holds them to exact sums on 10^4
// values and on a thousand beside values far out). The values' places on
// the bins are taken as BinPlaces says, so that values far out change
// nothing of the rest.
class PairSums {
  public:
    static constexpr double bins_per_bandwidth = 16;

    PairSums(std::span<const double> sorted, bool binned) : sorted_(sorted), binned_(binned) {}

    // Makes the counts serve every g in [low, high] for terms of reach up to
    // `reach`, counting anew unless they already do.
    void prepare(long double low, long double high, double reach) {
        if (!binned_) return;
        if (!counts_.empty() && low >= low_ && high <= high_ && reach <= reach_) return;
        low_ = low;
        high_ = high;
        reach_ = reach;
        counts_.clear();
        // In extended precision, so that bandwidths among the subnormal
        // numbers still have bins of their own; a bandwidth that rounded to 0
        // leaves nothing to count, its sums NaN as pair by pair.
        if (!(low > 0)) return;
        count(low / bins_per_bandwidth,
              static_cast<std::int64_t>(std::ceil(reach * (high / low) * bins_per_bandwidth)));
    }

    long double sum(const PairTerm& term, double g) {
        if (!binned_) return exact(term, g);
        // A search that left the prepared range goes on near g.
        if (!(g >= low_ && g <= high_ && term.reach <= reach_))
            prepare(g / 2.0L, g * 2.0L, term.reach);
        if (counts_.empty()) return std::numeric_limits<long double>::quiet_NaN();
        const auto last =
            std::min<std::int64_t>(static_cast<std::int64_t>(counts_.size()) - 1,
                                   static_cast<std::int64_t>(term.reach * (g / bin_)));
        long double total = 0;
        for (std::int64_t k = 0; k <= last; ++k)
            if (counts_[k] != 0) total += counts_[k] * term.of(static_cast<double>(k * (bin_ / g)));
        return total;
    }

  private:
    long double exact(const PairTerm& term, double g) const {
        const auto n = static_cast<std::int64_t>(sorted_.size());
        std::vector<long double> partial(64);
        for_each_chunk(n, 64, [&](std::int64_t begin, std::int64_t end, std::int64_t chunk) {
            long double total = 0;
            for (std::int64_t i = begin; i < end; ++i)
                for (std::int64_t j = i + 1; j < n; ++j) {
                    // Extended, so that no distance overflows.
                    const auto u = static_cast<double>(
                        (static_cast<long double>(sorted_[j]) - sorted_[i]) / g);
                    if (u > term.reach) break;
                    total += term.of(u);
                }
            partial[chunk] = total;
        });
        long double total = 0;
        for (const long double p : partial)
            total += p;
        return total;
    }

    // Linear-binned values in chunks: the occupied bins, in order, with their
    // weights, and the weight of each value's pairs with itself at distance
    // 0 and 1, which the pairs of distinct values must not count.
    struct Binned {
        std::vector<std::int64_t> index;
        std::vector<double> weight;
        long double self0 = 0, self1 = 0;
        void add(std::int64_t j, double w) {
            if (!index.empty() && index.back() == j)
                weight.back() += w;
            else if (index.size() >= 2 && index[index.size() - 2] == j)
                weight[weight.size() - 2] += w;
            else {
                index.push_back(j);
                weight.push_back(w);
            }
        }
    };

    // counts_[k]: the weight of the pairs of values whose bins lie k apart,
    // for k up to `width` bins.
    void count(long double bin, std::int64_t width) {
        bin_ = bin;
        const auto n = static_cast<std::int64_t>(sorted_.size());
        const BinPlaces places(sorted_, bin, width);
        std::vector<Binned> pieces(chunks);
        for_each_chunk(n, chunks, [&](std::int64_t begin, std::int64_t end, std::int64_t chunk) {
            Binned& b = pieces[chunk];
            double self0 = 0, self1 = 0;
            std::size_t run = places.run_of(begin);
            const std::int64_t first = places.at(begin, run).bin;
            const std::int64_t span = places.at(end - 1, places.run_of(end - 1)).bin - first + 2;
            // Where the values crowd their bins, into an array over the chunk's bins.
            std::vector<double> dense(span <= 4 * (end - begin) ? span : 0);
            for (std::int64_t i = begin, next = places.next_start(run); i < end; ++i) {
                if (i == next) next = places.next_start(++run);
                const auto [j, f] = places.at(i, run);
                if (dense.empty()) {
                    b.add(j, 1 - f);
                    b.add(j + 1, f);
                } else {
                    dense[j - first] += 1 - f;
                    dense[j - first + 1] += f;
                }
                self0 += (1 - f) * (1 - f) + f * f;
                self1 += f * (1 - f);
            }
            for (std::int64_t k = 0; k < static_cast<std::int64_t>(dense.size()); ++k)
                if (dense[k] != 0) b.add(first + k, dense[k]);
            b.self0 = self0;
            b.self1 = self1;
        });
        Binned all;
        for (const Binned& b : pieces) {
            for (std::size_t k = 0; k < b.index.size(); ++k)
                all.add(b.index[k], b.weight[k]);
            all.self0 += b.self0;
            all.self1 += b.self1;
        }
        const auto bins = static_cast<std::int64_t>(all.index.size());
        const std::vector<std::int64_t>& index = all.index;
        const std::vector<double>& weight = all.weight;
        std::vector<std::vector<double>> partial(chunks);
        for_each_chunk(bins, chunks, [&](std::int64_t begin, std::int64_t end, std::int64_t chunk) {
            std::vector<double> c(static_cast<std::size_t>(width + 1));
            for (std::int64_t p = begin; p < end; ++p) {
                c[0] += weight[p] * weight[p] / 2;
                for (std::int64_t q = p + 1; q < bins && index[q] - index[p] <= width; ++q)
                    c[index[q] - index[p]] += weight[p] * weight[q];
            }
            partial[chunk] = std::move(c);
        });
        counts_.assign(static_cast<std::size_t>(width + 1), 0);
        for (const auto& c : partial)
            for (std::size_t k = 0; k < c.size(); ++k)
                counts_[k] += c[k];
        counts_[0] -= all.self0 / 2;
        if (counts_.size() > 1) counts_[1] -= all.self1;
    }

    std::span<const double> sorted_;
    bool binned_;
    long double low_ = 0, high_ = 0, bin_ = 0;
    double reach_ = 0;
    std::vector<long double> counts_;
};

// sqrt(2 pi) times the fourth and sixth derivatives of the standard normal density.
double normal4(double u) {
    const double v = u * u;
    return (v * v - 6 * v + 3) * std::exp(-v / 2);
}
double normal6(double u) {
    const double v = u * u;
    return (((v - 15) * v + 45) * v - 15) * std::exp(-v / 2);
}
// Beyond u = 12 a term is below 1e-24, nothing beside the sum of the pairs near each other.
constexpr double sj_reach = 12;
constexpr PairTerm fourth{normal4, sj_reach};
constexpr PairTerm sixth{normal6, sj_reach};

// Sheather and Jones's estimate of the functional psi_r = integral of
// f^(r) f at pilot bandwidth g (r = 4 or 6), the double sum taking in the
// pairs of each value with itself.
long double functional(PairSums& sums, int r, double g, long double n) {
    const PairTerm& term = r == 4 ? fourth : sixth;
    const long double at_zero = r == 4 ? 3 : -15;  // sqrt(2 pi) phi^(r)(0)
    const long double total = 2 * sums.sum(term, g) + n * at_zero;
    return total / (n * (n - 1) * std::pow(static_cast<long double>(g), r + 1) * sqrt_2pi);
}

std::string fallback_reason(const Spread& spread, std::string_view why) {
    if (spread.iqr > 0) return "Silverman (" + std::string(why) + ")";
    return "Silverman on the standard deviation (" + std::string(why) + ", interquartile range 0)";
}

Estimate silverman_instead(std::span<const double> sorted, const Spread& spread,
                           std::string_view why) {
    return {rule_of_thumb(sorted), fallback_reason(spread, why)};
}

Estimate sheather_jones(std::span<const double> sorted, const Spread& spread, bool binned) {
    const auto n = static_cast<long double>(sorted.size());
    const long double scale = spread.scale(1.349L);
    const auto a = static_cast<double>(1.24L * scale * std::pow(n, -1 / 7.0L));
    const auto b = static_cast<double>(1.23L * scale * std::pow(n, -1 / 9.0L));
    PairSums sums(sorted, binned);
    sums.prepare(std::min(a, b), std::max(a, b), sj_reach);
    const long double td = -functional(sums, 6, b, n);
    const long double sd_a = functional(sums, 4, a, n);
    if (!(td > 0) || !(sd_a > 0) || !std::isfinite(td) || !std::isfinite(sd_a))
        return silverman_instead(sorted, spread, "pilot estimates not positive");
    const long double alpha2 = 1.357L * std::pow(sd_a / td, 1 / 7.0L);
    const long double c1 = 1 / (2 * sqrt_pi * n);
    // h - [R(K) / (n mu2^2 psi4(g(h)))]^(1/5), with g(h) = alpha2 h^(5/7).
    const auto equation = [&](long double h) {
        const long double sd =
            functional(sums, 4, static_cast<double>(alpha2 * std::pow(h, 5 / 7.0L)), n);
        if (!(sd > 0)) return std::numeric_limits<long double>::infinity();
        return std::pow(c1 / sd, 0.2L) - h;
    };
    const long double high = 1.144L * scale * std::pow(n, -0.2L);
    long double lower = 0.1L * high, upper = high;
    sums.prepare(static_cast<double>(alpha2 * std::pow(lower, 5 / 7.0L)),
                 static_cast<double>(alpha2 * std::pow(upper, 5 / 7.0L)), sj_reach);
    long double f_lower = equation(lower), f_upper = equation(upper);
    for (int attempt = 1; (f_lower > 0) == (f_upper > 0); ++attempt) {
        if (attempt > 99) return silverman_instead(sorted, spread, "no root");
        if (attempt % 2) {
            upper *= 1.2L;
            f_upper = equation(upper);
        } else {
            lower /= 1.2L;
            f_lower = equation(lower);
        }
    }
    const long double h = brent_root(equation, lower, upper, f_lower, f_upper);
    if (!(h > 0) || !std::isfinite(h)) return silverman_instead(sorted, spread, "no root");
    return {static_cast<double>(h), ""};
}

// The least-squares cross-validation score, times n h sqrt(pi), is
// 1/2 + (1/n) sum_{i<j} (e^(-u^2/4) - sqrt(8) e^(-u^2/2)), u = d / h (taking
// n - 1 for n in the leave-one-out term); the sign of its derivative in h is
// that of sum_{i<j} [u^2 (e^(-u^2/4) / 2 - sqrt(8) e^(-u^2/2)) - e^(-u^2/4)
// + sqrt(8) e^(-u^2/2)] - n / 2, whose root is found to full precision.
constexpr double sqrt8 = 2.828427124746190097603377448419396157L;
double score_term(double u) {
    const double v = u * u;
    return std::exp(-v / 4) - sqrt8 * std::exp(-v / 2);
}
double slope_term(double u) {
    const double v = u * u;
    const double e4 = std::exp(-v / 4), e2 = std::exp(-v / 2);
    return v * (e4 / 2 - sqrt8 * e2) - e4 + sqrt8 * e2;
}
// Beyond u = 17 a term is below 1e-28.
constexpr double cv_reach = 17;
constexpr PairTerm score_pairs{score_term, cv_reach};
constexpr PairTerm slope_pairs{slope_term, cv_reach};

Estimate cross_validation(std::span<const double> sorted, const Spread& spread, bool binned) {
    const auto n = static_cast<long double>(sorted.size());
    // Over [0.1, 1] times the oversmoothed bandwidth 1.144 s n^(-1/5), with
    // the scale of the pilot bandwidths in place of s, so that heavy tails
    // do not push the search far above the bulk's spread.
    const long double high = 1.144L * spread.scale(1.349L) * std::pow(n, -0.2L);
    const long double low = 0.1L * high;
    PairSums sums(sorted, binned);
    sums.prepare(static_cast<double>(low), static_cast<double>(high), cv_reach);
    const auto slope = [&](long double h) {
        return sums.sum(slope_pairs, static_cast<double>(h)) - n / 2;
    };
    const auto score = [&](long double h) {
        return (0.5L + sums.sum(score_pairs, static_cast<double>(h)) / n) / (n * h * sqrt_pi);
    };
    // The score's minima on a grid of 24 spreads, each refined to where the slope vanishes.
    constexpr int steps = 23;
    std::vector<long double> hs(steps + 1), slopes(steps + 1);
    for (int k = 0; k <= steps; ++k) {
        hs[k] = k == steps ? high : low * std::pow(10.0L, static_cast<long double>(k) / steps);
        slopes[k] = slope(hs[k]);
    }
    long double best = 0, best_score = 0;
    for (int k = 0; k < steps; ++k)
        if (slopes[k] < 0 && slopes[k + 1] >= 0) {
            const long double h = brent_root(slope, hs[k], hs[k + 1], slopes[k], slopes[k + 1]);
            const long double s = score(h);
            if (best == 0 || s < best_score) {
                best = h;
                best_score = s;
            }
        }
    if (best > 0 && std::isfinite(best)) return {static_cast<double>(best), ""};
    if (slopes[0] >= 0)  // the score falls towards h = 0, as on rounded or tied values
        return silverman_instead(sorted, spread, "the score falls towards zero spread");
    return silverman_instead(sorted, spread, "no minimum below the oversmoothed bandwidth");
}

// The discrete cosine transform a_k = sum_j p_j cos(pi k (j + 1/2) / N),
// k = 0 .. N - 1, of N = 2^m values, through a complex transform of the
// values mirrored to length 2N.
std::vector<double> cosine_transform(const std::vector<double>& p) {
    const std::size_t n = p.size(), m = 2 * n;
    std::vector<std::complex<double>> y(m);
    for (std::size_t j = 0; j < n; ++j)
        y[j] = y[m - 1 - j] = p[j];
    for (std::size_t i = 1, j = 0; i < m; ++i) {  // bit-reversed order
        std::size_t bit = m >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(y[i], y[j]);
    }
    std::vector<std::complex<double>> twiddle(m / 2);  // e^(-2 pi i k / m)
    for (std::size_t k = 0; k < m / 2; ++k) {
        const long double angle =
            -2 * pi * static_cast<long double>(k) / static_cast<long double>(m);
        twiddle[k] = {static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle))};
    }
    for (std::size_t length = 2; length <= m; length <<= 1) {
        const std::size_t stride = m / length;
        for (std::size_t start = 0; start < m; start += length)
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = y[start + k],
                                           v = twiddle[k * stride] * y[start + k + length / 2];
                y[start + k] = u + v;
                y[start + k + length / 2] = u - v;
            }
    }
    std::vector<double> a(n);
    for (std::size_t k = 0; k < n; ++k) {
        const long double angle = -pi * static_cast<long double>(k) / static_cast<long double>(m);
        a[k] = (y[k].real() * static_cast<double>(std::cos(angle)) -
                y[k].imag() * static_cast<double>(std::sin(angle))) /
               2;
    }
    return a;
}

// Botev, Grotowski and Kroese (2010): the values binned linearly on 2^14
// cells over their range widened by a tenth each side; in units of that
// width, the squared bandwidth t is the fixed point t = xi gamma^[7](t),
// where each functional ||f^(s)||^2 is estimated at the time the next one
// asks for, starting from the seventh with t itself. Everything is relative
// to the data's range, so the rule is equivariant by construction.
Estimate improved_sheather_jones(std::span<const double> sorted, const Spread& spread) {
    constexpr std::size_t cells = std::size_t{1} << 14;
    const long double n = static_cast<long double>(sorted.size());
    const long double range = static_cast<long double>(sorted.back()) - sorted.front();
    const long double width = range * 1.2L;
    // A value's place among the cell centres: the values start a tenth of
    // their range, cells / 12 cells, inside the grid. Taken in extended
    // precision, whose exponents reach beyond the double range at both ends,
    // so that values near the largest or among the subnormal doubles land in
    // their cells as any others do.
    const long double per_unit = cells / width, front = sorted.front(),
                      inset = static_cast<long double>(cells) / 12 - 0.5L;
    std::vector<std::vector<double>> pieces(chunks);
    for_each_chunk(static_cast<std::int64_t>(sorted.size()), chunks_for(sorted.size()),
                   [&](std::int64_t begin, std::int64_t end, std::int64_t chunk) {
                       std::vector<double> q(cells + 1);
                       for (std::int64_t i = begin; i < end; ++i) {
                           const long double t = (sorted[i] - front) * per_unit + inset;
                           const long double below = std::floor(t);
                           const auto j = static_cast<std::size_t>(below);
                           q[j] += static_cast<double>(1 - (t - below));
                           q[j + 1] += static_cast<double>(t - below);
                       }
                       pieces[chunk] = std::move(q);
                   });
    std::vector<double> p(cells);
    for (const auto& q : pieces)
        for (std::size_t j = 0; j < q.size() && j < cells; ++j)
            p[j] += q[j];
    for (double& w : p)
        w = static_cast<double>(w / n);
    const std::vector<double> a = cosine_transform(p);
    // k^(2s) a_k^2 for s = 2 .. 7, k >= 1.
    std::array<std::vector<double>, 8> weighted;
    for (int s = 2; s <= 7; ++s)
        weighted[s].resize(cells);
    for (std::size_t k = 1; k < cells; ++k) {
        const auto kk = static_cast<double>(k * k);
        double w = a[k] * a[k] * kk * kk;
        for (int s = 2; s <= 7; ++s, w *= kk)
            weighted[s][k] = w;
    }
    // 2 pi^(2s) sum_k k^(2s) a_k^2 e^(-k^2 pi^2 t), the estimate of ||f^(s)||^2
    // at time t; beyond k^2 pi^2 t = 200 the terms are below 1e-70 of the sum.
    const auto norm = [&](int s, long double t) {
        const double rate = static_cast<double>(pi * pi * t);
        long double total = 0;
        for (std::size_t k = 1; k < cells; ++k) {
            const double exponent = static_cast<double>(k * k) * rate;
            if (exponent > 200) break;
            total += weighted[s][k] * std::exp(-exponent);
        }
        return 2 * std::pow(pi, 2 * s) * total;
    };
    const auto equation = [&](long double t) {
        long double f = norm(7, t);
        for (int s = 6; s >= 2; --s) {
            long double k0 = 1;  // (2s - 1)!! / sqrt(2 pi)
            for (int i = 1; i <= 2 * s - 1; i += 2)
                k0 *= i;
            k0 /= sqrt_2pi;
            const long double c = (1 + std::pow(0.5L, s + 0.5L)) / 3;
            const long double time = std::pow(2 * c * k0 / n / f, 2 / (3.0L + 2 * s));
            f = norm(s, time);
        }
        const long double value = t - std::pow(2 * n * sqrt_pi * f, -0.4L);
        return std::isnan(value) ? -std::numeric_limits<long double>::infinity() : value;
    };
    // The largest root below t = 0.1: down from there in halvings until the
    // equation turns negative, no further than a bandwidth of one cell,
    // below which the cells cannot tell the spread (as for a few values
    // repeated many times).
    long double upper = 0.1L, f_upper = equation(upper);
    const long double smallest = 1 / (static_cast<long double>(cells) * cells);
    if (!(f_upper > 0)) return silverman_instead(sorted, spread, "no root");
    for (long double lower = upper / 2; lower >= smallest; lower /= 2) {
        const long double f_lower = equation(lower);
        if (f_lower <= 0) {
            const long double t = brent_root(equation, lower, upper, f_lower, f_upper);
            const long double h = std::sqrt(t) * width;
            if (h > 0 && std::isfinite(h)) return {static_cast<double>(h), ""};
            return silverman_instead(sorted, spread, "no root");
        }
        upper = lower;
        f_upper = f_lower;
    }
    return silverman_instead(sorted, spread, "no root as wide as a cell of its grid");
}

}  // namespace

double rule_of_thumb(std::span<const double> sorted) {
    if (sorted.size() < 2) return 0;
    const long double spread = spread_of(sorted).scale(1.34L);
    return static_cast<double>(0.9L * spread *
                               std::pow(static_cast<long double>(sorted.size()), -0.2L));
}

std::string_view key(Rule rule) {
    static constexpr std::string_view keys[] = {"scott", "silverman", "sj", "isj", "lscv"};
    return keys[static_cast<int>(rule)];
}

std::optional<Rule> rule_of_key(std::string_view text) {
    for (const Rule rule : rules)
        if (key(rule) == text) return rule;
    return std::nullopt;
}

std::string_view name(Rule rule) {
    static constexpr std::string_view names[] = {"Scott", "Silverman", "Sheather–Jones",
                                                 "improved Sheather–Jones", "cross-validation"};
    return names[static_cast<int>(rule)];
}

Estimate estimate(Rule rule, std::span<const double> sorted, double support_width) {
    return estimate(rule, sorted, support_width, Sums::automatic);
}

namespace {

Estimate decided(Rule rule, std::span<const double> sorted, double support_width, Sums sums) {
    const auto n = static_cast<long double>(sorted.size());
    const Spread spread = sorted.size() < 2 ? Spread{} : spread_of(sorted);
    if (!(spread.s > 0)) {
        // Nothing to measure a spread by: the rule of thumb of values spread
        // evenly over the support.
        const long double h = 0.9L * support_width / std::sqrt(12.0L) * std::pow(n, -0.2L);
        return {static_cast<double>(h), sorted.size() < 2
                                            ? "Silverman on the support (one value)"
                                            : "Silverman on the support (values all equal)"};
    }
    const bool binned =
        sums == Sums::binned || (sums == Sums::automatic && sorted.size() > exact_sums_up_to);
    switch (rule) {
        case Rule::scott:
        case Rule::silverman: {
            const long double factor = rule == Rule::scott ? 1.06L : 0.9L;
            const long double h = factor * spread.scale(1.34L) * std::pow(n, -0.2L);
            if (spread.iqr > 0) return {static_cast<double>(h), ""};
            return {static_cast<double>(h),
                    std::string(name(rule)) + " on the standard deviation (interquartile range 0)"};
        }
        case Rule::sheather_jones:
            return sheather_jones(sorted, spread, binned);
        case Rule::improved_sheather_jones:
            return improved_sheather_jones(sorted, spread);
        case Rule::cross_validation:
            return cross_validation(sorted, spread, binned);
    }
    return {rule_of_thumb(sorted), ""};
}

}  // namespace

// A bandwidth that rounds to 0 is no bandwidth: the values, or the support
// they are spread over, lie too close together for the doubles.
Estimate estimate(Rule rule, std::span<const double> sorted, double support_width, Sums sums) {
    Estimate e = decided(rule, sorted, support_width, sums);
    if (!(e.value > 0))
        throw numerics::ActionError::beyond_doubles(
            "the " + std::string(name(rule)) +
            " bandwidth of these values lies below the smallest positive double: they lie too "
            "close together");
    return e;
}

}  // namespace bandwidth
