// Runs of equal keys in a range sorted by key, found by a galloping search
// rather than by looking at every element: a run of one costs a comparison,
// a run of m about 2 log m.
#pragma once

#include <cstdint>

namespace numerics {

// In indices first .. end - 1, whose keys never fall, the first after
// `first` whose key differs from key(first); end where none does.
template <class Key>
std::int64_t run_end(std::int64_t first, std::int64_t end, const Key& key) {
    const auto run_key = key(first);
    std::int64_t lo = first + 1, step = 1;  // key(lo - 1) is the run's
    while (lo + step <= end && key(lo + step - 1) == run_key) {
        lo += step;
        step *= 2;
    }
    std::int64_t hi = lo + step <= end ? lo + step - 1 : end;  // the run ends in [lo, hi]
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
