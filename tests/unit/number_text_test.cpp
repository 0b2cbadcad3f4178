// Numbers read and written the same whatever the locale.
#include "data/number_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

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

TEST(NumberText, IsTheShortestThatReadsBack) {
    EXPECT_EQ(number_text::shortest(0.1), "0.1");
    EXPECT_EQ(number_text::shortest(-2.5e-300), "-2.5e-300");
    EXPECT_EQ(number_text::shortest(1.0 / 3), "0.3333333333333333");
}

}  // namespace
