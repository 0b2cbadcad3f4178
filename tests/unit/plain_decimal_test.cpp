// Plain decimals read with the vector unit: the same doubles as from_chars,
// bit for bit, or a refusal that leaves the text to from_chars.
#include "data/plain_decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

namespace {

bool vectors() { return __builtin_cpu_supports("sse4.1"); }

// The text, then its line's end, then bytes enough behind it.
std::string line(const std::string& text, const char* ending = "\n") {
    return text + ending + std::string(40, '7');
}

// Whether the reader took the number, failing where it took it otherwise
// than from_chars: another end, another double.
bool reads_as_from_chars(const std::string& text, const char* ending = "\n") {
    const std::string s = line(text, ending);
    const char* end = s.data() + s.size();
    double value = 0, expected = 0;
    const char* stop = plain_decimal::read(s.data(), end, value);
    if (!stop) return false;
    const auto [expected_stop, error] = std::from_chars(s.data(), end, expected);
    EXPECT_EQ(error, std::errc()) << text;
    EXPECT_EQ(stop, expected_stop) << text;
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
        << text << ": " << value << ", not " << expected;
    return true;
}

TEST(PlainDecimal, ReadsPlainDecimalsAsFromCharsAndLeavesTheRest) {
    if (!vectors()) GTEST_SKIP() << "no SSE4.1";
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"0", true},
        {"-0", true},  // -0, as from_chars has it
        {"-0.000", true},
        {"17", true},
        {"6.3601223515976155", true},
        {"-12.5", true},
        {"0.1", true},
        {"00012.5000", true},
        {"9007199254740993", true},   // halfway above 2^53: to the even one below
        {"9007199254740995", true},   // halfway: to the even one above
        {"18014398509481986", true},  // halfway at 2^54, with a wider gap
        {"9999999999999999999", true},
        {"999999999999999999.9", true},
        {"0.000000000000000001", true},
        {"1.7976931348623157", true},
        {"12345678901234567890", false},  // 20 digits
        {"0.1234567890123456789", false},
        {"1e5", false},
        {".5", false},
        {"5.", false},
        {"-.5", false},
        {"1.2.3", false},
        {"+1", false},
        {"--1", false},
        {"-", false},
        {"", false},
        {"1,5", false},
        {"1 ", false},
        {"inf", false},
        {"nan", false},
        {"0x1p3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reads_as_from_chars(c.text), c.taken) << '"' << c.text << '"';
    EXPECT_TRUE(reads_as_from_chars("2.5", "\r\n"));
    EXPECT_FALSE(reads_as_from_chars("2.5", ",3\n"));
    // Too near the text's end to load its bytes.
    const std::string last = "2.5\n";
    double value = 0;
    EXPECT_EQ(plain_decimal::read(last.data(), last.data() + last.size(), value), nullptr);
}

// Digits of every length, the point anywhere, and the shortest texts of
// doubles: wherever the reader takes one, it takes it as from_chars does.
TEST(PlainDecimal, AgreesWithFromCharsOnRandomDigits) {
    if (!vectors()) GTEST_SKIP() << "no SSE4.1";
    std::mt19937_64 random(2026);
    int taken = 0, cases = 0;
    for (; cases < 200'000; ++cases) {
        std::string text = std::to_string(random());
        if (cases % 2) {
            text.resize(1 + random() % text.size());
            if (const std::size_t at = random() % (text.size() + 1); at < text.size())
                text.insert(at, ".");
        } else {
            const double x = std::ldexp(std::uniform_real_distribution<double>(1, 2)(random),
                                        static_cast<int>(random() % 80) - 40);
            char digits[32];
            text.assign(
                digits,
                std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed).ptr);
        }
        if (random() % 4 == 0) text.insert(0, "-");
        taken += reads_as_from_chars(text);
    }
    EXPECT_GT(taken, cases / 2);
}

}  // namespace
