// Numbers read and written the same whatever the locale.
#include "data/number_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The whole text must be one number: "2x" fails although it starts with one, and "+-1" has a sign
// too many, while a single + is taken.
TEST(ParseNumber, TakesFiniteCLocaleNumbersWhole) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"-0.5", -0.5},        {"+2", 2},
                 {"1e-3", 1e-3},        {"1,5", std::nullopt},
                 {"", std::nullopt},    {"NA", std::nullopt},
                 {"inf", std::nullopt}, {"2x", std::nullopt},
                 {"+-1", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(number_text::parse(c.text), c.value) << '"' << c.text << '"';
}

// Unlike parse, which gives nullopt for both, classify tells a missing cell from a faulty one.
// With the comma as decimal sign a point is refused, so "1.5" is no number here.
TEST(ParseNumber, TakesADecimalCommaWhereTold) {
    const struct {
        const char* text;
        number_text::Kind kind;
        double value;
    } cases[] = {
        {"-1,5", number_text::Kind::number, -1.5},     {"2,5e-1", number_text::Kind::number, 0.25},
        {"7", number_text::Kind::number, 7},           {"1.5", number_text::Kind::not_number, 0},
        {"1.234,5", number_text::Kind::not_number, 0}, {"1,2,3", number_text::Kind::not_number, 0},
        {"NA", number_text::Kind::missing, 0}};
    for (const auto& c : cases) {
        double value = 0;
        EXPECT_EQ(number_text::classify(c.text, value, true), c.kind) << c.text;
        // The 0 in the other rows is a filler and is not compared.
        if (c.kind == number_text::Kind::number) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Groups of three count from the right, so 1000 is the first of these to be split.
TEST(NumberText, GroupsTheDigitsOfACount) {
    EXPECT_EQ(number_text::grouped(0), "0");
    EXPECT_EQ(number_text::grouped(999), "999");
    EXPECT_EQ(number_text::grouped(1000), "1 000");
    EXPECT_EQ(number_text::grouped(10'000'000), "10 000 000");
    EXPECT_EQ(number_text::grouped(-1'234'567), "-1 234 567");
}

// One third needs all 16 digits: with 15 the text would read back as another double.
TEST(NumberText, IsTheShortestThatReadsBack) {
    EXPECT_EQ(number_text::shortest(0.1), "0.1");
    EXPECT_EQ(number_text::shortest(-2.5e-300), "-2.5e-300");
    EXPECT_EQ(number_text::shortest(1.0 / 3), "0.3333333333333333");
}

}  // namespace
