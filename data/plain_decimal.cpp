#include "data/plain_decimal.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>

namespace plain_decimal {

namespace {

__extension__ using u128 = unsigned __int128;

// 5^-k for 0 <= k <= 19, as 128 bits with the highest set, rounded up for
// k > 0: the factor by which a number of at most 19 digits times 10^-k is
// found from its digits, close enough that one product in almost every
// case, and two in the rest, give the double's 53 bits and whether they
// are rounded right (Eisel and Lemire's method).
struct Factor {
    std::uint64_t high, low;
};

constexpr Factor five_to_minus(int k) {
    if (k == 0) return {std::uint64_t{1} << 63, 0};
    std::uint64_t power = 1;  // 5^19 < 2^45
    for (int i = 0; i < k; ++i)
        power *= 5;
    // 2^(bits + 127) / 5^k, one above its whole part, lies in [2^127, 2^128).
    const auto bits = static_cast<int>(std::bit_width(power));
    const int top = bits + 127;
    std::array<std::uint64_t, 3> dividend{};  // highest word first
    dividend[static_cast<std::size_t>(2 - top / 64)] = std::uint64_t{1} << (top % 64);
    std::array<std::uint64_t, 3> quotient{};
    u128 rest = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const u128 part = rest << 64 | dividend[i];
        quotient[i] = static_cast<std::uint64_t>(part / power);
        rest = part % power;
    }
    const std::uint64_t low = quotient[2] + 1;
    return {quotient[1] + (low == 0), low};
}

constexpr int most_digits = 19;  // below 2^64 whatever they are

constexpr auto factors = [] {
    std::array<Factor, most_digits + 1> t{};
    for (int k = 0; k <= most_digits; ++k)
        t[static_cast<std::size_t>(k)] = five_to_minus(k);
    return t;
}();

// The double nearest digits * 10^exponent, for digits below 10^19 and
// -19 <= exponent <= 0, where it can be neither subnormal nor infinite.
double nearest(std::uint64_t digits, int exponent, bool negative) {
    std::uint64_t bits = 0;
    if (digits != 0) {
        const int zeros = std::countl_zero(digits);
        const std::uint64_t w = digits << zeros;
        const Factor f = factors[static_cast<std::size_t>(-exponent)];
        const u128 first = static_cast<u128>(w) * f.high;
        auto high = static_cast<std::uint64_t>(first >> 64);
        auto low = static_cast<std::uint64_t>(first);
        // 9 bits below the 55 that count: all ones, and the next word may carry.
        constexpr std::uint64_t below = ~std::uint64_t{0} >> 55;
        if ((high & below) == below) {
            const auto carry = static_cast<std::uint64_t>(static_cast<u128>(w) * f.low >> 64);
            low += carry;
            high += carry > low;
        }
        const int upper = static_cast<int>(high >> 63);
        const int shift = upper + 64 - 52 - 3;
        std::uint64_t mantissa = high >> shift;
        // log2(10^exponent) + 63, rounded down, plus the exponent's bias
        int power = ((152170 + 65536) * exponent >> 16) + 63 + upper - zeros + 1023;
        // exactly halfway between two doubles: to the even one
        if (low <= 1 && exponent >= -4 && (mantissa & 3) == 1 && mantissa << shift == high)
            mantissa &= ~std::uint64_t{1};
        mantissa = (mantissa + (mantissa & 1)) >> 1;
        if (mantissa >= std::uint64_t{2} << 52) {  // rounded up to the next power of two
            mantissa = std::uint64_t{1} << 52;
            ++power;
        }
        bits = (mantissa & ~(std::uint64_t{1} << 52)) | static_cast<std::uint64_t>(power) << 52;
    }
    return std::bit_cast<double>(bits | static_cast<std::uint64_t>(negative) << 63);
}

// For a number of `length` digits in two registers, the shuffles that bring
// its last 16 into one register, right-aligned, and the digits before them
// into the last four bytes of another; a byte with its high bit set takes 0.
struct Shuffles {
    using Bytes = std::array<std::uint8_t, 16>;
    alignas(16) std::array<Bytes, most_digits + 2> last_from_first, last_from_second, leading;
};

constexpr Shuffles shuffles = [] {
    Shuffles s{};
    constexpr std::uint8_t none = 0x80;
    for (int length = 0; length <= most_digits + 1; ++length) {
        const auto l = static_cast<std::size_t>(length);
        for (int j = 0; j < 16; ++j) {
            const auto i = static_cast<std::size_t>(j);
            const int last = length - 16 + j, lead = length - 32 + j;
            s.last_from_first[l][i] =
                last >= 0 && last < 16 ? static_cast<std::uint8_t>(last) : none;
            s.last_from_second[l][i] = last >= 16 ? static_cast<std::uint8_t>(last - 16) : none;
            s.leading[l][i] = lead >= 0 ? static_cast<std::uint8_t>(lead) : none;
        }
    }
    return s;
}();

[[gnu::target("sse4.1")]] __m128i shuffle(__m128i v, const Shuffles::Bytes& control) {
    return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(control.data())));
}

// Sixteen digits, one to a byte, the first highest, as a number.
[[gnu::target("sse4.1")]] std::uint64_t sixteen_digits(__m128i digits) {
    const __m128i pairs = _mm_maddubs_epi16(
        digits, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    const __m128i packed = _mm_packus_epi32(fours, fours);
    const __m128i eights =
        _mm_madd_epi16(packed, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
    return (both & 0xFFFFFFFF) * 100'000'000 + (both >> 32);
}

[[gnu::target("sse4.1")]] const char* read_with_vectors(const char* p, double& value) {
    const bool negative = *p == '-';
    const char* const s = p + negative;
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i first = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), zero);
    const __m128i second =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), zero);
    const auto mask = [](__m128i v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); };
    const auto digit_mask = [&](__m128i v) {
        return mask(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(9)), v));
    };
    const __m128i point = _mm_set1_epi8('.' - '0');
    const std::uint32_t digits = digit_mask(first) | digit_mask(second) << 16;
    const std::uint32_t points =
        mask(_mm_cmpeq_epi8(first, point)) | mask(_mm_cmpeq_epi8(second, point)) << 16;
    const int length = std::countr_one(digits | points);
    if (length > most_digits + 1 || (s[length] != '\n' && s[length] != '\r')) return nullptr;
    const std::uint32_t dots = points & ((std::uint32_t{1} << length) - 1);
    const int at = dots ? std::countr_zero(dots) : -1;
    if ((dots & (dots - 1)) != 0 || at == 0 || at == length - 1 || length == 0 ||
        (!dots && length > most_digits))
        return nullptr;
    // Without the point: the digits before it one place on, a 0 in front.
    const __m128i on_first = _mm_alignr_epi8(first, _mm_setzero_si128(), 15);
    const __m128i on_second = _mm_alignr_epi8(second, first, 15);
    const __m128i moved = _mm_set1_epi8(static_cast<char>(at + 1));
    const __m128i place = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i a = _mm_blendv_epi8(first, on_first, _mm_cmpgt_epi8(moved, place));
    const __m128i b = _mm_blendv_epi8(
        second, on_second, _mm_cmpgt_epi8(moved, _mm_add_epi8(place, _mm_set1_epi8(16))));
    const auto l = static_cast<std::size_t>(length);
    const __m128i last = _mm_or_si128(shuffle(a, shuffles.last_from_first[l]),
                                      shuffle(b, shuffles.last_from_second[l]));
    const std::uint64_t number =
        sixteen_digits(shuffle(a, shuffles.leading[l])) * 10'000'000'000'000'000ULL +
        sixteen_digits(last);
    value = nearest(number, dots ? at - (length - 1) : 0, negative);
    return s + length;
}

}  // namespace

const char* read(const char* p, const char* end, double& value) {
    static const bool vectors = __builtin_cpu_supports("sse4.1");
    if (!vectors || end - p < 33) return nullptr;
    return read_with_vectors(p, value);
}

}  // namespace plain_decimal
