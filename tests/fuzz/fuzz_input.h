// Reads a fuzzer's bytes front to back as the arguments of a short session
// of calls, so that an input of the starting corpus can be written by hand.
// Once the bytes run out every value reads as zero and the session ends.
//
// Every kind of value an argument can take is reachable: zero, negative,
// NaN, both infinities, the smallest and largest doubles. Magnitudes that
// only scale the work a call legitimately does (a count, a spread far wider
// than the picture, a picture far larger than the window's) are drawn from
// ranges a call finishes in at once; each target names its ranges.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numerics/action_error.h"

namespace fuzz {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool more() const { return used_ < size_; }

    template <class T>
    T take() {
        T value{};
        const std::size_t n = used_ + sizeof(T) <= size_ ? sizeof(T) : size_ - used_;
        std::memcpy(&value, data_ + used_, n);
        used_ += n;
        return value;
    }

    // lo .. hi inclusive, hi - lo below 2^32.
    std::int64_t in_range(std::int64_t lo, std::int64_t hi) {
        const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
        return lo + static_cast<std::int64_t>(take<std::uint32_t>() % span);
    }

    bool flag() { return take<std::uint8_t>() & 1; }

    // An integer argument: one of the ends of the 32-bit range and the
    // values around 0, or any value in lo .. hi.
    int integer(int lo, int hi) {
        constexpr int special[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 2, INT_MAX - 1, INT_MAX};
        const std::uint8_t kind = take<std::uint8_t>();
        if (kind < 16) {
            const int v = special[kind % 8];
            if (v >= lo && v <= hi) return v;
        }
        return static_cast<int>(in_range(lo, hi));
    }

    // A real argument: zero of either sign, NaN, an infinity, the smallest
    // and the largest doubles, or a track-bar position p / 532 for any
    // |p| <= max_position, of either sign.
    double real(int max_position) {
        switch (take<std::uint8_t>() % 12) {
            case 0:
                return 0.0;
            case 1:
                return -0.0;
            case 2:
                return NAN;
            case 3:
                return INFINITY;
            case 4:
                return -INFINITY;
            case 5:
                return DBL_MIN;
            case 6:
                return DBL_TRUE_MIN;
            case 7:
                return DBL_MAX;
            case 8:
                return -DBL_MAX;
            case 9:
                return -static_cast<long double>(in_range(0, max_position)) / 532;
            default:
                return static_cast<long double>(in_range(0, max_position)) / 532;
        }
    }

    // Any double at all, from its bits.
    double any_double() { return take<double>(); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// Ends the run, naming the check, when it does not hold.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

// Below libFuzzer's own limit on one allocation, so that a table or a store
// too large for it ends as the program's "Out of memory" does.
inline constexpr std::uint64_t kMemoryBudget = std::uint64_t{1} << 30;

// An action may end with one of the three error texts, and no other.
inline void check_text(const numerics::ActionError& e) {
    for (const char* text : {"Range check error", "Floating point division by zero",
                             "Invalid floating point operation"})
        if (std::strcmp(e.what(), text) == 0) return;
    std::fprintf(stderr, "unknown error text: %s\n", e.what());
    std::abort();
}

}  // namespace fuzz
