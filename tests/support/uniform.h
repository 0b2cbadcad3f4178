// A reproducible stream of uniform numbers in (0, 1), for test data that is
// the same on every machine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace test_support {

struct Uniform {
    std::uint64_t state;
    double operator()() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    }
};

// n values spread evenly over [lo, hi], sorted; each stream its own.
inline std::vector<double> sorted_uniform(int n, double lo, double hi, std::uint64_t stream) {
    Uniform u{stream};
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(lo + (hi - lo) * u());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace test_support
