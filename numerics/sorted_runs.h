// Runs of equal keys in a range sorted by key, found by bisection rather
// than by looking at every element.
#pragma once

#include <cstdint>

namespace numerics {

// In indices first .. end - 1, whose keys never fall, the first after
// `first` whose key differs from key(first); end where none does.
template <class Key>
std::int64_t run_end(std::int64_t first, std::int64_t end, const Key& key) {
    const auto run_key = key(first);
    std::int64_t lo = first + 1, hi = end;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (key(mid) == run_key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace numerics
