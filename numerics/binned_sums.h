// Kernel sums over very many samples, from the moments of their positions in
// bins. A sample at x = c + e in the bin of centre c adds, for a column h,
//   w = exp(-u^2 / 2),  u = (x - h) / sigma = v + eps,  v = (c - h) / sigma,
// and exp(-(v + eps)^2 / 2) = exp(-v^2 / 2) sum_k He_k(v) (-eps)^k / k!, so a
// bin adds its moments sum eps^k, weighted by Hermite polynomials at its
// centre, in place of its samples one by one. With bins at most sigma / 8
// wide (|eps| <= 1/16) and the series cut after eps^6 (moments up to the
// eighth), a bin adds its samples' weights within about 5e-7 of their sum;
// far less near the column, where eps^7 times He_7(v) is small. Only bins
// wholly inside a column's window are summed here: the two that cross its
// ends would bring in or leave out samples weighing about 1e-9 each, which
// in a column where little else weighs moved the mean by 5e-4 of its range,
// so the caller sums those finest bin by finest bin and the one finest bin
// that crosses an end sample by sample. Measured against the kernel estimate
// written from its definition, the curves then lie within 2e-10 of their
// largest magnitude (tests/sweep/own_samples_sweep_test.cpp).
#pragma once

#include <immintrin.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "numerics/parallel.h"
#include "numerics/sorted_runs.h"

namespace numerics {

class BinnedPositions {
  public:
    // The finest bins are 1/8192 of the unit interval wide; each coarser
    // level doubles them, up to one bin for the whole interval.
    static constexpr int finest_bits = 13;
    static constexpr int moments = 9;  // sum eps^k for k = 0 .. 8
    static constexpr double finest_bins = std::int64_t{1} << finest_bits;

    BinnedPositions();
    // Positions in [0, 1] that come sorted, position(i) for i = 0 .. count - 1;
    // 1 goes to the last bin. Each bin sums its run of positions in their
    // order, whatever the cores, which take whole runs each.
    template <class Position>
    void add_sorted(std::int64_t count, const Position& position);
    // Builds the coarser levels; after it, the positions are summed.
    void finish();

    // Whether bins narrow enough for this spread exist: sigma >= 8 / 8192.
    static bool serves(double sigma);

    // The bins the sums for a spread use: bin j of the line covers
    // [j, j + 1) * width, and holds the positions x in [0, 1] whose
    // finest_bin(x) >> level is j mod 2n (n bins over [0, 1]) at 2m + x, or,
    // for j mod 2n = 2n - 1 - b, those of bin b mirrored, at 2m + 2 - x.
    static int level(double sigma);
    static double width(int level) { return std::ldexp(1.0, level - finest_bits); }
    static std::int64_t finest_bin(double position);
    // The bins wholly inside [h - half_width, h + half_width): first .. last.
    static std::int64_t first_inner_bin(double h, double half_width, double width);
    static std::int64_t last_inner_bin(double h, double half_width, double width);

    // Adds to s0, s1 and s2 the sums of w, u w and u^2 w for column h over
    // finest bin j of the line (level 0), from its moments.
    void add_finest_bin(std::int64_t j, double h, double sigma, double& s0, double& s1,
                        double& s2) const;

    // For every column h: the sums of w, u w and u^2 w over the positions
    // extended by reflection at 0 and 1 (with period 2), taken over the bins
    // wholly inside [h - half_width, h + half_width); the caller adds the
    // positions of the two bins that cross its ends.
    void kernel_sums(std::span<const double> columns, double sigma, double half_width,
                     std::span<double> w, std::span<double> uw, std::span<double> uuw) const;

  private:
    // Moments of one bin, in units of its width: sum of ((x - c) / width)^k.
    using Moments = std::array<double, moments>;
    // Where the processor has AVX2, a share's runs are walked four at a time.
    static constexpr int lanes = 4;
    static inline const bool in_lanes = __builtin_cpu_supports("avx2");
    template <class Position>
    void add_runs(std::int64_t first, std::int64_t last, const Position& position);
    template <class Position>
    void add_runs_in_lanes(const std::array<std::int64_t, lanes + 1>& starts,
                           const Position& position);
    // Adds to m the position's powers of its offset from the centre of bin
    // `bin`, in which it lies.
    static void add_powers(Moments& m, double position, std::int64_t bin);
    // levels_[L] holds 8192 / 2^L bins over [0, 1].
    std::vector<std::vector<Moments>> levels_;
};

inline std::int64_t BinnedPositions::finest_bin(double position) {
    const double scaled = position * finest_bins;  // exact: a power of two
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(scaled), 0,
                                    (std::int64_t{1} << finest_bits) - 1);
}

inline void BinnedPositions::add_powers(Moments& m, double position, std::int64_t bin) {
    const double scaled = position * finest_bins;  // exact: a power of two
    const double offset = scaled - (static_cast<double>(bin) + 0.5);
    double power = 1;
    for (double& moment : m) {
        moment += power;
        power *= offset;
    }
}

template <class Position>
void BinnedPositions::add_sorted(std::int64_t count, const Position& position) {
    const auto bin_at = [&](std::int64_t i) { return finest_bin(position(i)); };
    // Where a share's runs begin: the first position of a bin not begun before.
    const auto run_start = [&](std::int64_t i) {
        if (i <= 0 || i >= count) return std::clamp<std::int64_t>(i, 0, count);
        return run_end(i - 1, count, bin_at);
    };
    for_each_share(count, 1, [&](std::int64_t begin, std::int64_t end) {
        const std::int64_t first = run_start(begin), last = run_start(end);
        if (!in_lanes) {
            add_runs(first, last, position);
            return;
        }
        std::array<std::int64_t, lanes + 1> starts;
        for (int j = 0; j <= lanes; ++j)
            starts[j] = run_start(first + (last - first) * j / lanes);
        add_runs_in_lanes(starts, position);
    });
}

template <class Position>
void BinnedPositions::add_runs(std::int64_t first, std::int64_t last, const Position& position) {
    std::vector<Moments>& bins = levels_[0];
    for (std::int64_t i = first; i < last;) {
        const std::int64_t bin = finest_bin(position(i));
        Moments m = bins[static_cast<std::size_t>(bin)];
        for (; i < last && finest_bin(position(i)) == bin; ++i)
            add_powers(m, position(i), bin);
        bins[static_cast<std::size_t>(bin)] = m;
    }
}

// Lane j walks the runs from starts[j] to starts[j + 1], its bin's moments
// in lane j of one vector per power, each power formed and added as
// add_powers forms and adds it, so that every bin gets the same sums; once
// the shortest lane's runs end, the others' rest are walked one by one.
template <class Position>
__attribute__((target("avx2"))) void BinnedPositions::add_runs_in_lanes(
    const std::array<std::int64_t, lanes + 1>& starts, const Position& position) {
    using v4d = double __attribute__((vector_size(32)));
    using v4i = std::int32_t __attribute__((vector_size(16)));
    std::vector<Moments>& bins = levels_[0];
    const v4d top = {finest_bins - 1, finest_bins - 1, finest_bins - 1, finest_bins - 1};
    v4d sums[moments] = {};
    v4d bin = {-1, -1, -1, -1};  // no bin yet
    const auto flush = [&](int j) {
        if (bin[j] < 0) return;
        Moments& m = bins[static_cast<std::size_t>(bin[j])];
        for (int k = 0; k < moments; ++k)
            m[k] = sums[k][j];
    };
    std::int64_t steps = starts[1] - starts[0];
    for (int j = 1; j < lanes; ++j)
        steps = std::min(steps, starts[j + 1] - starts[j]);
    for (std::int64_t t = 0; t < steps; ++t) {
        const v4d scaled = v4d{position(starts[0] + t), position(starts[1] + t),
                               position(starts[2] + t), position(starts[3] + t)} *
                           finest_bins;  // exact: a power of two
        const v4d clamped = scaled < 0 ? 0 : scaled > top ? top : scaled;
        const v4d here = __builtin_convertvector(__builtin_convertvector(clamped, v4i), v4d);
        if (_mm256_movemask_pd(reinterpret_cast<__m256d>(here != bin)) != 0)
            for (int j = 0; j < lanes; ++j) {
                if (here[j] == bin[j]) continue;
                flush(j);
                const Moments& m = bins[static_cast<std::size_t>(here[j])];
                for (int k = 0; k < moments; ++k)
                    sums[k][j] = m[k];
                bin[j] = here[j];
            }
        const v4d offset = scaled - (here + 0.5);
        v4d power = {1, 1, 1, 1};
        for (v4d& sum : sums) {
            sum += power;
            power *= offset;
        }
    }
    for (int j = 0; j < lanes; ++j) {
        flush(j);
        add_runs(starts[j] + steps, starts[j + 1], position);
    }
}

}  // namespace numerics
