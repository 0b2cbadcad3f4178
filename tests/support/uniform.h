// A reproducible stream of uniform numbers in (0, 1), for test data that is
// the same on every machine.
#pragma once

#include <cstdint>

namespace test_support {

struct Uniform {
    std::uint64_t state;
    double operator()() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    }
};

}  // namespace test_support
