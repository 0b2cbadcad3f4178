// Runs of equal values in sorted values: a run of one costs one comparison,
// a long run (a point mass, a rounded value) a galloping search.
#pragma once

#include <cstdint>
#include <span>

namespace estimate {

// The first index after `first`, below `end`, whose value differs from values[first].
inline std::int64_t run_end(std::span<const double> values, std::int64_t first, std::int64_t end) {
    const double x = values[first];
    if (first + 1 >= end || values[first + 1] != x) return first + 1;
    std::int64_t lo = first + 1, step = 1;  // values[lo] == x
    while (lo + step < end && values[lo + step] == x) {
        lo += step;
        step *= 2;
    }
    std::int64_t hi = lo + step < end ? lo + step : end;  // values[hi] != x, or hi == end
    while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (values[mid] == x)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

}  // namespace estimate
