// A set of own samples as the estimate reads them: the values sorted, and
// their moments in bins of every width from the finest up, made once so
// that the sums of every spread from a few finest widths up start from them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "estimate/bins.h"

namespace estimate {

class SketchSums;

class SampleSet {
  public:
    // Sorted finite values, at least two of them different. The bins take
    // the cores; std::bad_alloc beyond the memory budget.
    explicit SampleSet(std::vector<double> sorted);
    // Values known only by a sketch's bins: no values, no rows of bins.
    explicit SampleSet(std::shared_ptr<const SketchSums> sketch);
    // The same, with `beside` reading the sorted values on a thread of its
    // own while the bins are made, for work that needs nothing else (a
    // rule's spread, one long chain of sums the bins' cores cannot share);
    // it runs before them where no thread can be started. Returns once both
    // have ended; throws what the bins threw, else what `beside` threw.
    SampleSet(std::vector<double> sorted,
              const std::function<void(std::span<const double>)>& beside);

    // Empty for a sketch.
    std::span<const double> values() const { return values_; }
    std::int64_t size() const { return size_; }
    double smallest() const { return smallest_; }
    double largest() const { return largest_; }
    // The sketch the set is, if it is one.
    const SketchSums* sketch() const { return sketch_.get(); }
    // largest - smallest, in extended precision and then stored; the
    // largest double where they span more than the doubles do.
    double range() const { return range_; }

    // The coarsest row of bins at most spread / bins_per_spread wide;
    // nullptr where even the finest is wider, or the set is too small to be
    // binned.
    const BinRow* level_for(double spread) const;
    // Every row, the finest first.
    std::span<const BinRow> levels() const { return levels_; }

    // The largest step q (1, 2, 2.5 or 5 times a power of ten) that every
    // value is a whole multiple of, to within the text the values were
    // read from, and at least 1e-6 of the range; 0 where there is none.
    double rounding_step() const { return rounding_step_; }

  private:
    void make_rows();

    std::vector<double> values_;
    std::shared_ptr<const SketchSums> sketch_;
    std::int64_t size_ = 0;
    double smallest_ = 0, largest_ = 0;
    double range_ = 0;
    std::vector<BinRow> levels_;  // finest first, each twice as wide as the last
    double rounding_step_ = 0;
};

// Up to this many values a set has no bins: every sum goes value by value.
inline constexpr std::int64_t unbinned_up_to = 2048;

}  // namespace estimate
