#include "data/text_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace text_encoding {

namespace {

// How many continuation bytes a lead byte asks for, and the range its first
// one must lie in (which rules out overlong forms, surrogates and code
// points beyond U+10FFFF); 0 for a byte that leads no character.
struct Lead {
    int need = 0;
    unsigned char low = 0x80, high = 0xBF;
};

Lead lead_of(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return {1};
    if (c == 0xE0) return {2, 0xA0, 0xBF};
    if (c == 0xED) return {2, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF) return {2};
    if (c == 0xF0) return {3, 0x90, 0xBF};
    if (c == 0xF4) return {3, 0x80, 0x8F};
    if (c >= 0xF1 && c <= 0xF3) return {3};
    return {};
}

// Where the first byte at or after `from` that is not ASCII lies: 32 bytes
// a look, as files of numbers are made of nothing else.
std::size_t first_not_ascii(std::string_view text, std::size_t from) {
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    std::size_t i = from;
    for (; i + 32 <= text.size(); i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, text.data() + i, sizeof w);
        if (((w[0] | w[1] | w[2] | w[3]) & high_bits) != 0) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

// The code points of the bytes 0x80 to 0x9F; the rest are Latin-1's.
constexpr std::array<char16_t, 32> windows_1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::size_t character_length(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) return 1;
    const Lead lead = lead_of(c);
    if (lead.need == 0 || text.size() <= static_cast<std::size_t>(lead.need)) return 0;
    for (int k = 1; k <= lead.need; ++k) {
        const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(k)]);
        const unsigned char low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
        if (next < low || next > high) return 0;
    }
    return static_cast<std::size_t>(lead.need) + 1;
}

void Utf8Check::feed(std::string_view piece) {
    if (valid_) feed_character_bytes(piece);
}

void Utf8Check::feed_character_bytes(std::string_view piece) {
    std::size_t i = 0;
    while (i < piece.size()) {
        const auto c = static_cast<unsigned char>(piece[i]);
        if (need_ > 0) {
            if (c < low_ || c > high_) {
                valid_ = false;
                return;
            }
            --need_;
            low_ = 0x80;
            high_ = 0xBF;
            ++i;
            continue;
        }
        if (c < 0x80) {
            i = first_not_ascii(piece, i);
            continue;
        }
        const Lead lead = lead_of(c);
        if (lead.need == 0) {
            valid_ = false;
            return;
        }
        need_ = lead.need;
        low_ = lead.low;
        high_ = lead.high;
        ++i;
    }
}

std::string from_windows_1252(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        const char32_t code = c >= 0x80 && c < 0xA0 ? windows_1252_high[c - 0x80] : c;
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | code >> 6);
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | code >> 12);
            utf8 += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

}  // namespace text_encoding
