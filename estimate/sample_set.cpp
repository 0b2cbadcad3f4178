#include "estimate/sample_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "estimate/rounding.h"
#include "estimate/sketch_sums.h"

namespace estimate {

namespace {

// About eight values to a finest bin, from 2^8 to 2^16 bins: finer ones would
// serve only spreads where a point's window holds few values anyway.
std::int64_t finest_bins(std::int64_t n) {
    const auto per_eight = static_cast<std::uint64_t>(std::max<std::int64_t>(n / 8, 1));
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::bit_floor(per_eight)), 256,
                                    65536);
}

// The finest width, 2^exponent, at which `bins` bins from an origin that is a
// multiple of it cover [smallest, largest].
int finest_exponent(double smallest, double largest, std::int64_t bins) {
    int exponent = 0;
    std::frexp((static_cast<long double>(largest) - smallest) / static_cast<double>(bins - 1),
               &exponent);
    for (;; ++exponent) {
        const double width = std::ldexp(1.0, exponent);
        const long double end =
            past_doubles_sum(lower_edge(smallest, width), static_cast<long double>(bins) * width);
        if (end > largest) return exponent;
    }
}

}  // namespace

namespace {

double range_of(double smallest, double largest) {
    return static_cast<double>(std::min<long double>(static_cast<long double>(largest) - smallest,
                                                     std::numeric_limits<double>::max()));
}

}  // namespace

SampleSet::SampleSet(std::shared_ptr<const SketchSums> sketch)
    : sketch_(std::move(sketch)),
      size_(sketch_->finest().count),
      smallest_(sketch_->finest().smallest),
      largest_(sketch_->finest().largest),
      range_(range_of(smallest_, largest_)) {}

SampleSet::SampleSet(std::vector<double> sorted)
    : values_(std::move(sorted)),
      size_(static_cast<std::int64_t>(values_.size())),
      smallest_(values_.front()),
      largest_(values_.back()) {
    make_rows();
}

SampleSet::SampleSet(std::vector<double> sorted,
                     const std::function<void(std::span<const double>)>& beside)
    : values_(std::move(sorted)),
      size_(static_cast<std::int64_t>(values_.size())),
      smallest_(values_.front()),
      largest_(values_.back()) {
    std::exception_ptr failed;
    const auto read_beside = [&] {
        try {
            beside(values_);
        } catch (...) {
            failed = std::current_exception();
        }
    };
    std::thread reader;
    try {
        reader = std::thread(read_beside);
    } catch (const std::system_error&) {
        read_beside();  // no thread: the work comes before the bins
    }
    // Joined before the values can go, however the bins end.
    struct Joined {
        std::thread& thread;
        ~Joined() {
            if (thread.joinable()) thread.join();
        }
    } joined{reader};
    make_rows();
    if (reader.joinable()) reader.join();
    if (failed) std::rethrow_exception(failed);
}

void SampleSet::make_rows() {
    range_ = range_of(smallest(), largest());
    rounding_step_ = common_step(values_, range_);
    if (size() <= unbinned_up_to) return;
    const std::int64_t bins = finest_bins(size());
    // No finer than the normal doubles, whose inverse widths are finite.
    const int exponent = std::max(finest_exponent(smallest(), largest(), bins),
                                  std::numeric_limits<double>::min_exponent - 1);
    const double width = std::ldexp(1.0, exponent);
    levels_.reserve(20);
    levels_.push_back(bin_values(values_, 0, size(), lower_edge(smallest(), width), exponent));
    while (levels_.back().bins.size() > 1)
        levels_.push_back(coarser(levels_.back()));
}

const BinRow* SampleSet::level_for(double spread) const {
    const int wanted = bin_exponent_for(spread);
    if (levels_.empty() || wanted < levels_.front().exponent) return nullptr;
    const auto at = static_cast<std::size_t>(wanted - levels_.front().exponent);
    return &levels_[std::min(at, levels_.size() - 1)];
}

}  // namespace estimate
