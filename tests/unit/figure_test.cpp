#include "figure/figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "canvas/plot.h"
#include "figure/palette.h"
#include "figure/svg.h"

namespace {

using figure::Scene;
using figure::Text;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kLargest = std::numeric_limits<double>::max();

// ---- ticks ----

struct TickCase {
    const char* name;
    double lo, hi;
    // The limit handed to figure::ticks; the result may never be longer.
    int most;
    // The fewest ticks the test accepts. It is 0 for ranges a few ulps wide, where finding no tick
    // at all is a valid answer.
    std::size_t at_least;
    std::vector<std::string> labels;  // when empty, any that pass the checks
};

// GoogleTest finds this by argument lookup and uses it to print the parameter of a failing row in
// readable form.
std::ostream& operator<<(std::ostream& os, const TickCase& c) {
    return os << c.name << " [" << c.lo << ", " << c.hi << "] most " << c.most;
}

// Empty on purpose: it ties the suite's name to its parameter type, which both TEST_P and the
// instantiation below need.
class Ticks : public testing::TestWithParam<TickCase> {};

// The whole text must be a number, so trailing characters count as an error too. When nothing can
// be parsed, from_chars leaves v untouched and NaN is returned.
double read_back(const std::string& text) {
    double v = kNaN;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return v;
}

// True for a minus sign followed by nothing but zeros and points, such as "-0" or "-0.00". "-0.2"
// is not one, because the 2 is found, and a lone "-" is ruled out by the length.
bool negative_zero(const std::string& label) {
    return label.size() > 1 && label[0] == '-' &&
           label.find_first_not_of("0.", 1) == std::string::npos;
}

TEST_P(Ticks, AtOneTwoFiveStepsWithinTheRangeLabelledByTheirValues) {
    const TickCase& c = GetParam();
    const std::vector<figure::Tick> t = figure::ticks(c.lo, c.hi, c.most);
    EXPECT_LE(t.size(), static_cast<std::size_t>(c.most));
    EXPECT_GE(t.size(), c.at_least);
    if (!c.labels.empty()) {
        std::vector<std::string> labels;
        for (const auto& tick : t)
            labels.push_back(tick.label);
        EXPECT_EQ(labels, c.labels);
    }
    const double magnitude = std::max(std::fabs(c.lo), std::fabs(c.hi));
    // (At the largest double, the unit below it.)
    const double ulp = magnitude == kLargest ? magnitude - std::nextafter(magnitude, 0.0)
                                             : std::nextafter(magnitude, INFINITY) - magnitude;
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_GE(t[i].value, c.lo) << t[i].label;
        EXPECT_LE(t[i].value, c.hi) << t[i].label;
        EXPECT_FALSE(negative_zero(t[i].label)) << t[i].label;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(t[i].label, t[j].label);
    }
    if (t.size() < 2) return;
    // The step, read off the first two and rounded to its decimal mantissa.
    const double measured = t[1].value - t[0].value;
    const long double power = std::pow(10.0L, std::floor(std::log10(measured) + 1e-6));
    long double step = 0;
    for (const int mantissa : {1, 2, 5})
        if (std::fabs(measured - mantissa * power) <= 1e-2L * power + 2 * ulp)
            step = mantissa * power;
    ASSERT_NE(step, 0) << "step " << measured << " is not 1, 2 or 5 times a power of ten";
    const double tolerance = std::max(static_cast<double>(step) * 1e-6, 2 * ulp);
    for (std::size_t i = 0; i < t.size(); ++i) {
        // On the step's grid, evenly spaced, and the label reads back to it.
        const long double n = std::round(t[i].value / step);
        EXPECT_NEAR(t[i].value, static_cast<double>(n * step), tolerance) << t[i].label;
        if (i > 0) {
            EXPECT_NEAR(t[i].value - t[i - 1].value, static_cast<double>(step), tolerance)
                << t[i].label;
        }
        EXPECT_NEAR(read_back(t[i].label), t[i].value, static_cast<double>(step) / 1e6)
            << t[i].label;
    }
    // As many as fit: the next finer step would have given more than `most`,
    // unless it is too fine for doubles to tell its ticks apart.
    const long double ratio = step / power;
    const long double finer = ratio < 1.5L ? step / 2 : ratio < 3 ? step / 2 : step * 2 / 5;
    if (finer >= 4 * ulp) {
        const long double more =
            std::floor(c.hi / finer + 1e-9L) - std::ceil(c.lo / finer - 1e-9L) + 1;
        EXPECT_GT(more, c.most) << "a step of " << static_cast<double>(finer) << " fits too";
    }
}

const double kOne = 1.0;

INSTANTIATE_TEST_SUITE_P(
    Ranges, Ticks,
    testing::Values(
        TickCase{"unit", 0, 1, 6, 6, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        TickCase{
            "tiny", 1e-9, 3.7e-9, 6, 2, {"1e-9", "1.5e-9", "2e-9", "2.5e-9", "3e-9", "3.5e-9"}},
        TickCase{"huge", 0, 2.5e6, 6, 6, {"0", "5e5", "1e6", "1.5e6", "2e6", "2.5e6"}},
        TickCase{"hundreds_written_out", 0, 1000, 6, 6, {"0", "200", "400", "600", "800", "1000"}},
        TickCase{"enormous", -3e300, 7e300, 6, 2, {}},
        TickCase{"negative", -37, -3, 5, 3, {"-30", "-20", "-10"}},
        TickCase{"crossing_zero", -2.3, 7.9, 6, 5, {"-2", "0", "2", "4", "6"}},
        TickCase{"crossing_zero_in_tenths", -0.3, 0.25, 12, 6, {}},
        TickCase{"width_1e_minus_12_at_zero",
                 0,
                 1e-12,
                 6,
                 6,
                 {"0", "2e-13", "4e-13", "6e-13", "8e-13", "1e-12"}},
        TickCase{"width_1e_minus_12_at_one",
                 1,
                 1 + 1e-12,
                 6,
                 6,
                 {"1", "1.0000000000002", "1.0000000000004", "1.0000000000006", "1.0000000000008",
                  "1.000000000001"}},
        TickCase{"width_of_a_few_ulps_at_a_million", 1e6, 1e6 + 1e-9, 6, 0, {}},
        TickCase{"one_ulp_wide", kOne, std::nextafter(kOne, 2.0), 6, 0, {}},
        TickCase{"two_at_most", 0.13, 9.7, 2, 1, {}},
        TickCase{"decimals_far_from_zero", 1e6, 1e6 + 1, 6, 5, {}},
        TickCase{"subnormal", 0, 1e-310, 6, 2, {}},
        // "2e308" names no double: no tick stands for it.
        TickCase{"the_largest_doubles", -kLargest, kLargest, 6, 3, {"-1e308", "0", "1e308"}},
        TickCase{"up_to_the_largest_double",
                 1e308,
                 kLargest,
                 6,
                 4,
                 {"1e308", "1.2e308", "1.4e308", "1.6e308"}},
        TickCase{"down_to_the_lowest_double",
                 -kLargest,
                 -1e308,
                 6,
                 4,
                 {"-1.6e308", "-1.4e308", "-1.2e308", "-1e308"}}),
    [](const testing::TestParamInfo<TickCase>& row) { return std::string(row.param.name); });

// A range without width, an end that isn't finite, or room for no ticks gives an empty list and no
// error.
TEST(TicksOfNoRange, AreNone) {
    EXPECT_TRUE(figure::ticks(1, 1, 6).empty());
    EXPECT_TRUE(figure::ticks(kNaN, 1, 6).empty());
    EXPECT_TRUE(figure::ticks(0, INFINITY, 6).empty());
    EXPECT_TRUE(figure::ticks(0, 1, 0).empty());
    // Reversed ends are the same range.
    EXPECT_EQ(figure::ticks(1, 0, 6).size(), 6u);
}

// ---- logarithmic ticks ----

struct LogTickCase {
    const char* name;
    double lo, hi;  // the values at the axis's ends; the axis runs over their logarithms
    int most;
    // Compared in full for each row, unlike in TickCase: an empty list here would mean that no
    // ticks are expected.
    std::vector<std::string> labels;
};

std::ostream& operator<<(std::ostream& os, const LogTickCase& c) {
    return os << c.name << " [" << c.lo << ", " << c.hi << "] most " << c.most;
}

class LogTicks : public testing::TestWithParam<LogTickCase> {};

// A log axis's label as a number: "10³" is 1e3, "2·10⁻⁵" is 2e-5, any
// other as written.
double read_log_label(const std::string& label) {
    static const std::vector<std::string> digits = {"⁰", "¹", "²", "³", "⁴",
                                                    "⁵", "⁶", "⁷", "⁸", "⁹"};
    // A power of ten is "10" and then superscripts, which are not ASCII.
    const std::size_t ten = label.find("10");
    if (ten == std::string::npos || ten + 2 == label.size() ||
        static_cast<unsigned char>(label[ten + 2]) < 0x80)
        return read_back(label);
    std::string text = ten == 0 ? "1" : label.substr(0, label.find("·"));
    text += "e";
    for (std::size_t i = ten + 2; i < label.size();) {
        if (label.compare(i, 3, "⁻") == 0) {
            text += "-";
            i += 3;
            continue;
        }
        const auto d = std::find_if(digits.begin(), digits.end(), [&](const std::string& g) {
            return label.compare(i, g.size(), g) == 0;
        });
        if (d == digits.end()) return kNaN;
        text += static_cast<char>('0' + (d - digits.begin()));
        i += d->size();
    }
    return read_back(text);
}

// Each tick stands at the natural logarithm of the value its label names.
TEST_P(LogTicks, NameTheValuesAndStandAtTheirLogarithms) {
    const LogTickCase& c = GetParam();
    const std::vector<figure::Tick> t = figure::log_ticks(std::log(c.lo), std::log(c.hi), c.most);
    std::vector<std::string> labels;
    for (const figure::Tick& tick : t) {
        labels.push_back(tick.label);
        EXPECT_EQ(tick.value, std::log(read_log_label(tick.label))) << tick.label;
    }
    EXPECT_EQ(labels, c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, LogTicks,
    testing::Values(
        LogTickCase{
            "seven_decades", 1, 1e7, 12, {"10⁰", "10¹", "10²", "10³", "10⁴", "10⁵", "10⁶", "10⁷"}},
        LogTickCase{
            "two_decades_with_2_and_5", 1, 100, 12, {"10⁰", "2", "5", "10¹", "20", "50", "10²"}},
        LogTickCase{"thirty_decades_every_fifth",
                    1e-10,
                    1e20,
                    8,
                    {"10⁻¹⁰", "10⁻⁵", "10⁰", "10⁵", "10¹⁰", "10¹⁵", "10²⁰"}},
        LogTickCase{
            "file_sizes", 3, 2.5e8, 10, {"10¹", "10²", "10³", "10⁴", "10⁵", "10⁶", "10⁷", "10⁸"}},
        LogTickCase{"within_a_decade", 2, 8, 6, {"2", "4", "6", "8"}},
        LogTickCase{"small_values",
                    2e-4,
                    0.5,
                    12,
                    {"2·10⁻⁴", "5·10⁻⁴", "10⁻³", "0.002", "0.005", "10⁻²", "0.02", "0.05", "10⁻¹",
                     "0.2", "0.5"}},
        LogTickCase{"large_with_2_and_5",
                    1e5,
                    1e7,
                    12,
                    {"10⁵", "2·10⁵", "5·10⁵", "10⁶", "2·10⁶", "5·10⁶", "10⁷"}}),
    [](const testing::TestParamInfo<LogTickCase>& row) { return std::string(row.param.name); });

// ---- lay_out ----

// A fixed monospace per character, as a monospaced face has.
double monospace(const std::string& text, double size) {
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped. "σ = 0.25" is 9 bytes but 8 characters, so at size 10 it measures 48.
    const auto characters =
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return 0.6 * size * static_cast<double>(characters);
}

// The tests find a curve in the scene by its colour, so these three must differ from each other
// and from the black that the spread's bar is drawn in.
constexpr canvas::Colour kDensity = canvas::rgb(200, 0, 0);
constexpr canvas::Colour kMean = canvas::rgb(0, 0, 200);
constexpr canvas::Colour kSpread = canvas::rgb(0, 150, 0);

// A curve over [lo, hi] and a tenth beyond each end, with a gap in the middle.
figure::Series wave(const char* name, canvas::Colour colour, double amplitude, double offset,
                    double lo, double hi) {
    figure::Series s{name, colour, {}, {}};
    for (int i = -20; i <= 220; ++i) {
        const long double t = i / 200.0L;
        // (Beyond the largest double, an infinite x: a gap.)
        s.x.push_back(static_cast<double>(lo + t * (static_cast<long double>(hi) - lo)));
        s.y.push_back(i == 100 ? kNaN : offset + amplitude * std::sin(21 * t));
    }
    return s;
}

// Three panels in three units, a rug, a spread.
figure::Figure three_panels(std::size_t rug, double lo = -1.0, double hi = 2.0) {
    figure::Figure f;
    f.title = "petals.csv, column 2: n = 150, 0 missing, σ = 0.25 cm";
    f.x_title = "length (cm)";
    f.x_lo = lo;
    f.x_hi = hi;
    f.panels = {{"density (1/cm)", {wave("density", kDensity, 0.4, 0.5, lo, hi)}},
                {"running mean − x (cm)", {wave("running mean", kMean, 3e-4, -1e-4, lo, hi)}},
                {"running spread (cm²)", {wave("running spread", kSpread, 2e5, 3e6, lo, hi)}}};
    for (std::size_t i = 0; i < rug; ++i)
        f.rug.push_back(static_cast<double>(lo + (static_cast<long double>(hi) - lo) *
                                                     static_cast<long double>(i) /
                                                     static_cast<long double>(rug)));
    f.rug.push_back(hi + (hi - lo));  // outside the range (or infinite): not drawn
    f.spread = 0.25;
    return f;
}

// The x of a text is its anchor point, not its left edge: a centred text 48 wide at x = 100 starts
// at 76. This holds only for horizontal text; a vertical one extends along y.
double left_of(const Text& t) {
    const double w = monospace(t.text, t.size);
    return t.anchor == Text::Anchor::left     ? t.x
           : t.anchor == Text::Anchor::centre ? t.x - w / 2
                                              : t.x - w;
}

// A rug mark is an exactly vertical line of two points that starts below the lowest panel. The
// comparison is strict, so a line starting on the panel's bottom edge isn't taken for one. The
// scene must have at least one panel.
bool is_rug(const figure::Polyline& l, const Scene& s) {
    return l.points.size() == 2 && l.points[0].first == l.points[1].first &&
           l.points[0].second > s.panels.back().bottom;
}

struct Size {
    double width, height;
};

std::ostream& operator<<(std::ostream& os, const Size& s) {
    return os << s.width << " x " << s.height;
}

// Labels keep apart and inside the area, curves inside their panel, the rug
// between the lowest panel and the x labels.
void lay_out_in_place(const figure::Figure& f, double width, double height) {
    const Scene s = figure::lay_out(f, width, height, monospace);
    ASSERT_EQ(s.panels.size(), 3u);
    const auto& lowest = s.panels.back();

    // The density's panel is the tallest; panels stack without overlapping.
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_GT(s.panels[0].bottom - s.panels[0].top,
                  1.5 * (s.panels[i].bottom - s.panels[i].top));
        EXPECT_GT(s.panels[i].top, s.panels[i - 1].bottom);
    }

    // x labels: under the lowest panel, side by side without touching, in the area.
    std::vector<Text> x_labels;
    for (const Text& t : s.texts)
        if (t.anchor == Text::Anchor::centre && t.y > lowest.bottom && t.text != f.x_title)
            x_labels.push_back(t);
    std::sort(x_labels.begin(), x_labels.end(), [](auto& a, auto& b) { return a.x < b.x; });
    ASSERT_GE(x_labels.size(), width >= 400 ? 3u : 2u);
    for (const Text& t : x_labels) {
        // Each reads back as a number within the range, centred where it maps.
        const long double v = read_back(t.text);
        EXPECT_TRUE(v >= lowest.x_lo && v <= lowest.x_hi) << t.text;
        const long double at =
            lowest.left + (v - lowest.x_lo) /
                              (static_cast<long double>(lowest.x_hi) - lowest.x_lo) *
                              (lowest.right - lowest.left);
        EXPECT_NEAR(t.x, static_cast<double>(at), 1e-9 * width) << t.text;
    }
    for (std::size_t i = 0; i < x_labels.size(); ++i) {
        EXPECT_GE(left_of(x_labels[i]), 0.0) << x_labels[i].text;
        EXPECT_LE(left_of(x_labels[i]) + monospace(x_labels[i].text, x_labels[i].size), width)
            << x_labels[i].text;
        if (i == 0) continue;
        const double previous_right =
            left_of(x_labels[i - 1]) + monospace(x_labels[i - 1].text, x_labels[i - 1].size);
        EXPECT_GT(left_of(x_labels[i]), previous_right)
            << x_labels[i - 1].text << " and " << x_labels[i].text;
    }

    // y labels: right of the scene's left edge, one above another without touching.
    for (const auto& p : s.panels) {
        std::vector<std::pair<double, double>> baselines;  // and sizes
        for (const Text& t : s.texts) {
            if (t.anchor != Text::Anchor::right || t.y < p.top || t.y > p.bottom + t.size / 2)
                continue;
            EXPECT_GE(left_of(t), 0.0) << t.text;
            EXPECT_LE(t.x, p.left) << t.text;
            baselines.push_back({t.y, t.size});
        }
        EXPECT_GE(baselines.size(), 1u);
        std::sort(baselines.begin(), baselines.end());
        for (std::size_t i = 1; i < baselines.size(); ++i)
            EXPECT_GE(baselines[i].first - baselines[i - 1].first, baselines[i].second)
                << "panel at " << p.top;
    }
    // Every text within the area: the title, the legend, the panels' titles.
    for (const Text& t : s.texts) {
        EXPECT_GE(t.y, 0.0) << t.text;
        EXPECT_LE(t.y, height) << t.text;
        EXPECT_GE(left_of(t), 0.0) << t.text;
        EXPECT_LE(left_of(t) + monospace(t.text, t.size), width) << t.text;
    }

    // Curves inside their own panel (the legend's samples stand above them all).
    const canvas::Colour colours[] = {kDensity, kMean, kSpread};
    std::size_t rug = 0;
    for (const figure::Polyline& l : s.lines) {
        if (is_rug(l, s)) {
            ++rug;
            EXPECT_LT(l.points[1].second, x_labels.front().y - x_labels.front().size)
                << "rug above the x labels";
            continue;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            if (l.colour != colours[i]) continue;
            if (l.points[0].second < s.panels[0].top) continue;  // the legend
            for (const auto& [x, y] : l.points) {
                EXPECT_GE(x, s.panels[i].left) << f.panels[i].y_title;
                EXPECT_LE(x, s.panels[i].right) << f.panels[i].y_title;
                EXPECT_GE(y, s.panels[i].top) << f.panels[i].y_title;
                EXPECT_LE(y, s.panels[i].bottom) << f.panels[i].y_title;
            }
        }
    }
    EXPECT_EQ(rug, 40u);
}

class Sizes : public testing::TestWithParam<Size> {};

TEST_P(Sizes, LabelsKeepApartAndEverythingStaysInItsPlace) {
    const auto [width, height] = GetParam();
    // Short x labels, long ones that leave room for few, and an axis of
    // every double, whose rug takes all samples.
    for (const auto& [lo, hi] :
         {std::pair{-1.0, 2.0}, std::pair{1.0, 1.0 + 3e-12}, std::pair{-kLargest, kLargest}}) {
        SCOPED_TRACE(testing::Message() << "x from " << lo << " to " << hi);
        lay_out_in_place(three_panels(40, lo, hi), width, height);
    }
}

INSTANTIATE_TEST_SUITE_P(Areas, Sizes,
                         testing::Values(Size{320, 240}, Size{400, 300}, Size{533, 287},
                                         Size{640, 480}, Size{777, 431}, Size{1024, 300},
                                         Size{1280, 800}, Size{1920, 1080}, Size{2560, 1440},
                                         Size{3840, 2160}, Size{3840, 400}, Size{400, 2160}),
                         [](const testing::TestParamInfo<Size>& row) {
                             return std::to_string(static_cast<int>(row.param.width)) + "x" +
                                    std::to_string(static_cast<int>(row.param.height));
                         });

// A box about a text's ink: its width as measured, from the height of its
// capitals above the baseline to its descenders' below.
struct Box {
    double left, top, right, bottom;
};
Box box_of(const Text& t) {
    return {left_of(t), t.y - 0.73 * t.size, left_of(t) + monospace(t.text, t.size),
            t.y + 0.24 * t.size};
}

// A file's figure as the window gives it: a long title, one panel per curve
// of the set, a rug and the spread.
figure::Figure of_curves(std::size_t curves) {
    const std::pair<const char*, const char*> kinds[] = {
        {"density", "density (1/min)"},
        {"running mean", "offset (min)"},
        {"running spread", "variance (min²)"},
        {"first derivative", "first derivative (1/min²)"},
        {"second derivative", "second derivative (1/min³)"}};
    const canvas::Colour colours[] = {kDensity, kMean, kSpread, canvas::rgb(150, 0, 150),
                                      canvas::rgb(0, 120, 120)};
    figure::Figure f;
    f.title =
        "waiting.csv, waiting (min): n = 272, missing 0, no boundary, σ = 3.99 min "
        "(Silverman)";
    f.x_title = "waiting (min)";
    f.x_lo = 30;
    f.x_hi = 110;
    for (std::size_t i = 0; i < curves; ++i)
        f.panels.push_back(
            {kinds[i].second,
             {wave(kinds[i].first, colours[i], 0.02 + static_cast<double>(i), 0.01, f.x_lo,
                   f.x_hi)},
             i == 0 ? figure::Panel::Baseline::zero : figure::Panel::Baseline::automatic});
    for (int i = 0; i < 272; ++i)
        f.rug.push_back(43 + i * 0.2);
    f.spread = 3.99;
    return f;
}

struct Curves {
    Size size;
    std::size_t curves;
    bool noted = false;  // with two sentences of note under the axis
};

std::ostream& operator<<(std::ostream& os, const Curves& c) {
    return os << c.size << ", " << c.curves << " curves" << (c.noted ? ", noted" : "");
}

const char* const kNote =
    "The band is of E f at this spread (the smoothed density), not of the density itself; "
    "none where fewer than 5 samples are in reach. modes test: at most 1 mode, p = 0.012 "
    "(1000 resamples)";

class TextsApart : public testing::TestWithParam<Curves> {};

TEST_P(TextsApart, NoTextOverlapsAnotherOrLeavesTheFigure) {
    const auto [size, curves, noted] = GetParam();
    figure::Figure f = of_curves(curves);
    if (noted) f.note = kNote;
    const Scene s = figure::lay_out(f, size.width, size.height, monospace);
    ASSERT_EQ(s.panels.size(), curves);
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
        const Box a = box_of(s.texts[i]);
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= size.width && a.bottom <= size.height)
            << s.texts[i].text << " at " << s.texts[i].x << ", " << s.texts[i].y;
        for (std::size_t j = 0; j < i; ++j) {
            const Box b = box_of(s.texts[j]);
            EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top ||
                        b.bottom <= a.top)
                << s.texts[i].text << " at " << s.texts[i].x << ", " << s.texts[i].y << " over "
                << s.texts[j].text << " at " << s.texts[j].x << ", " << s.texts[j].y;
        }
    }
}

std::vector<Curves> curve_cases() {
    std::vector<Curves> out;
    for (const Size size :
         {Size{240, 160}, Size{320, 240}, Size{480, 320}, Size{640, 480}, Size{960, 640},
          Size{1280, 800}, Size{2560, 1440}, Size{1600, 200}, Size{300, 1600}})
        for (const std::size_t curves : {1u, 2u, 5u})
            for (const bool noted : {false, true})
                out.push_back({size, curves, noted});
    return out;
}

INSTANTIATE_TEST_SUITE_P(SizesAndCurves, TextsApart, testing::ValuesIn(curve_cases()),
                         [](const testing::TestParamInfo<Curves>& row) {
                             return std::to_string(static_cast<int>(row.param.size.width)) + "x" +
                                    std::to_string(static_cast<int>(row.param.size.height)) + "_" +
                                    std::to_string(row.param.curves) + "curves" +
                                    (row.param.noted ? "_noted" : "");
                         });

// Leaves out the legend's sample, which shares the colour but lies above the first panel. The
// order is that of the scene, and callers index the result by it.
std::vector<figure::Polyline> lines_of(const Scene& s, canvas::Colour colour) {
    std::vector<figure::Polyline> out;
    for (const auto& l : s.lines)
        if (l.colour == colour && l.points[0].second >= s.panels[0].top) out.push_back(l);
    return out;
}

figure::Figure one_panel(std::vector<figure::Series> series, double x_lo, double x_hi) {
    figure::Figure f;
    f.x_lo = x_lo;
    f.x_hi = x_hi;
    f.panels = {{"density", std::move(series)}};
    return f;
}

// On a log scale the x labels read the values, 1, 10, 100, ..., centred
// where their logarithms map onto the panel.
TEST(LogAxis, LabelsReadPowersOfTenAtTheirLogarithms) {
    figure::Figure f =
        one_panel({{"density", kDensity, {0, std::log(1e6)}, {0.1, 0.3}}}, 0, std::log(1e6));
    f.x_title = "size (bytes)";
    f.log_x = true;
    const Scene s = figure::lay_out(f, 640, 480, monospace);
    ASSERT_EQ(s.panels.size(), 1u);
    const figure::PanelArea& a = s.panels[0];
    std::vector<Text> x_labels;
    for (const Text& t : s.texts)
        if (t.anchor == Text::Anchor::centre && t.y > a.bottom && t.text != f.x_title)
            x_labels.push_back(t);
    std::sort(x_labels.begin(), x_labels.end(), [](auto& p, auto& q) { return p.x < q.x; });
    std::vector<std::string> labels;
    for (const Text& t : x_labels) {
        labels.push_back(t.text);
        const double at =
            a.left + std::log(read_log_label(t.text)) / std::log(1e6) * (a.right - a.left);
        EXPECT_NEAR(t.x, at, 1e-9) << t.text;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"10⁰", "10¹", "10²", "10³", "10⁴", "10⁵", "10⁶"}));
}

// ---- how each panel's y range is chosen ----

using Baseline = figure::Panel::Baseline;

struct ValueSet {
    const char* name;
    std::vector<double> values;  // a curve's values at evenly spaced x over [0, 1]
};

std::ostream& operator<<(std::ostream& os, const ValueSet& v) { return os << v.name; }

struct BaselineCase {
    Size size;
    ValueSet set;
};

std::ostream& operator<<(std::ostream& os, const BaselineCase& c) {
    return os << c.set << " at " << c.size;
}

// The Monte Carlo page's five panels, each holding the same values within
// the x range [0, 1] and far larger ones beyond it, which no range may take.
figure::Figure five_panels(const std::vector<double>& values) {
    const Baseline baselines[] = {Baseline::zero, Baseline::automatic, Baseline::zero,
                                  Baseline::symmetric, Baseline::symmetric};
    const char* names[] = {"density", "running mean", "running spread", "first derivative",
                           "second derivative"};
    const char* titles[] = {"density (1/cm)", "running mean − x (cm)", "running spread (cm²)",
                            "first derivative (1/cm²)", "second derivative (1/cm³)"};
    figure::Figure f;
    f.title = "petals.csv, column 2: n = 150, missing 0, σ = 0.25 cm";
    f.x_title = "length (cm)";
    f.x_lo = 0.0;
    f.x_hi = 1.0;
    for (int p = 0; p < 5; ++p) {
        figure::Series s{names[p], canvas::plot_colours[6 + p], {-0.5}, {-1e3}};
        for (std::size_t i = 0; i < values.size(); ++i) {
            s.x.push_back(static_cast<double>(i) / static_cast<double>(values.size() - 1));
            s.y.push_back(values[i]);
        }
        s.x.push_back(1.5);
        s.y.push_back(1e3);
        f.panels.push_back({titles[p], {s}, baselines[p]});
    }
    f.rug = {0.1, 0.35, 0.4, 0.8};
    return f;
}

// The y labels of each panel, read back as numbers: the texts right of no
// other, whose baseline stands where a tick within the panel puts it.
struct YLabel {
    double value, y, size;
    std::string text;
};

std::vector<std::vector<YLabel>> y_labels(const Scene& s) {
    std::vector<std::vector<YLabel>> out(s.panels.size());
    for (const Text& t : s.texts) {
        if (t.anchor != Text::Anchor::right) continue;
        for (std::size_t i = 0; i < s.panels.size(); ++i) {
            const auto& p = s.panels[i];
            const double tick = t.y - 0.35 * t.size;
            if (tick >= p.top - 1e-9 && tick <= p.bottom + 1e-9)
                out[i].push_back({read_back(t.text), t.y, t.size, t.text});
        }
    }
    return out;
}

// Values from the lowest double to the largest: the y range holds them all
// (its margin stops at the doubles' ends), labelled within it.
TEST(ValueRange, OfTheLargestDoublesHoldsThemWithLabels) {
    const Scene s =
        figure::lay_out(one_panel({{"density", kDensity, {0, 1}, {-kLargest, kLargest}}}, 0, 1),
                        640, 480, monospace);
    ASSERT_EQ(s.panels.size(), 1u);
    EXPECT_EQ(s.panels[0].y_lo, -kLargest);
    EXPECT_EQ(s.panels[0].y_hi, kLargest);
    const auto labels = y_labels(s);
    EXPECT_GE(labels[0].size(), 3u);
}

// A probability's panel stands from 0 to 1 whatever part of it the values
// reach, so that a cumulative distribution reads against its whole height.
TEST(ValueRange, OfAProbabilityIsFromZeroToOne) {
    for (const std::vector<double>& y : {std::vector{0.2, 0.3}, {0.0, 1.0}, {0.999, 1.0}}) {
        figure::Figure f = one_panel({{"cdf", kDensity, {0, 1}, y}}, 0, 1);
        f.panels[0].baseline = figure::Panel::Baseline::unit;
        const Scene s = figure::lay_out(f, 640, 480, monospace);
        ASSERT_EQ(s.panels.size(), 1u);
        EXPECT_EQ(s.panels[0].y_lo, 0.0) << y[0];
        EXPECT_EQ(s.panels[0].y_hi, 1.0) << y[0];
    }
}

class Baselines : public testing::TestWithParam<BaselineCase> {};

// Zero: from 0, above the largest value. Symmetric: about 0, beyond the
// largest magnitude, labelled above and below 0, with 0 where the panel
// has room, the two ends where it has not. Automatic: around the values.
// Every label reads its value where it stands, apart from the others.
TEST_P(Baselines, RangeAndLabelsFollowThePanelsBaselineAtEverySize) {
    const auto& [size, set] = GetParam();
    const figure::Figure f = five_panels(set.values);
    const Scene s = figure::lay_out(f, size.width, size.height, monospace);
    ASSERT_EQ(s.panels.size(), 5u);
    const auto [lowest, highest] = std::minmax_element(set.values.begin(), set.values.end());
    const double lo = *lowest, hi = *highest, magnitude = std::max(-lo, hi);
    const auto labels = y_labels(s);
    // (A derivative's panel always has labels; all have one size.)
    ASSERT_FALSE(labels[3].empty());
    const double label_size = labels[3].front().size;

    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(f.panels[i].y_title);
        const figure::PanelArea& p = s.panels[i];
        std::vector<double> values;
        for (const YLabel& l : labels[i]) {
            values.push_back(l.value);
            EXPECT_GE(l.value, p.y_lo) << l.text;
            EXPECT_LE(l.value, p.y_hi) << l.text;
            const double at =
                p.bottom - (l.value - p.y_lo) / (p.y_hi - p.y_lo) * (p.bottom - p.top);
            EXPECT_NEAR(l.y - 0.35 * l.size, at, 1e-9 * size.height) << l.text;
        }
        std::sort(values.begin(), values.end());
        switch (f.panels[i].baseline) {
            case Baseline::zero:
                EXPECT_EQ(p.y_lo, 0.0);
                EXPECT_GT(p.y_hi, hi);
                if (hi > 0) {
                    EXPECT_LE(p.y_hi, 1.1 * hi);
                }
                // 1-2-5 steps from 0 start at 0.
                if (values.size() >= 2) {
                    EXPECT_EQ(values.front(), 0.0);
                }
                break;
            case Baseline::symmetric:
                EXPECT_EQ(p.y_lo, -p.y_hi);
                EXPECT_GT(p.y_hi, magnitude);
                if (magnitude > 0) {
                    EXPECT_LE(p.y_hi, 1.25 * magnitude);
                }
                ASSERT_FALSE(values.empty());
                EXPECT_LT(values.front(), 0.0);
                EXPECT_GT(values.back(), 0.0);
                // 0 wherever three labels have room at 1-2-5 steps of one digit.
                if (p.bottom - p.top >= 6 * label_size) {
                    EXPECT_NE(std::find(values.begin(), values.end(), 0.0), values.end());
                }
                // Without 0, the two ends.
                if (values.size() == 2) {
                    EXPECT_EQ(values.front(), p.y_lo);
                    EXPECT_EQ(values.back(), p.y_hi);
                }
                break;
            case Baseline::unit:
                EXPECT_EQ(p.y_lo, 0.0);
                EXPECT_EQ(p.y_hi, 1.0);
                break;
            case Baseline::automatic:
                EXPECT_LT(p.y_lo, lo);
                EXPECT_GT(p.y_hi, hi);
                // Values far from 0 fill the panel, from near their lowest.
                if (lo > 0.25 * hi) {
                    EXPECT_GT(p.y_lo, 0.0);
                    EXPECT_LE(p.y_hi - p.y_lo, 1.15 * (hi - lo));
                }
                break;
        }
    }

    // No two y labels touch, within a panel or across the gap between two.
    std::vector<double> baselines;
    for (const auto& panel : labels)
        for (const YLabel& l : panel)
            baselines.push_back(l.y);
    std::sort(baselines.begin(), baselines.end());
    for (std::size_t i = 1; i < baselines.size(); ++i)
        EXPECT_GE(baselines[i] - baselines[i - 1], label_size - 1e-9) << i;
}

const std::vector<ValueSet> kValueSets = {
    {"positive_far_from_zero", {0.012, 0.02, 0.043, 0.031, 0.015, 0.025, 0.018}},
    {"unequal_extremes", {0.0, 1.2, 3.7, 0.4, -0.9, -0.3, 0.0}},
    {"small_unequal_extremes", {0.0, -2.1e-5, -4e-6, 7.3e-6, 0.0}},
    {"just_below_a_power_of_ten", {0.0, 0.95, -0.2, 0.1}},
    {"all_zero", {0.0, 0.0, 0.0, 0.0}},
};

std::vector<BaselineCase> baseline_cases() {
    std::vector<BaselineCase> cases;
    for (const Size size : {Size{240, 160}, Size{320, 200}, Size{400, 300}, Size{533, 287},
                            Size{960, 600}, Size{1920, 1080}, Size{3840, 400}, Size{400, 2160}})
        for (const ValueSet& set : kValueSets)
            cases.push_back({size, set});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SizesAndValues, Baselines, testing::ValuesIn(baseline_cases()),
                         [](const testing::TestParamInfo<BaselineCase>& row) {
                             return std::string(row.param.set.name) + "_" +
                                    std::to_string(static_cast<int>(row.param.size.width)) + "x" +
                                    std::to_string(static_cast<int>(row.param.size.height));
                         });

// At 240 x 160 the derivative panels are shorter than three labels need:
// they keep the ends, where 1-2-5 steps alone would leave 0 by itself.
TEST(ShortPanel, OfASymmetricRangeKeepsTheLabelsOfItsEnds) {
    const Scene s = figure::lay_out(five_panels(kValueSets[1].values), 240, 160, monospace);
    ASSERT_EQ(s.panels.size(), 5u);
    const auto labels = y_labels(s);
    for (const std::size_t i : {3u, 4u}) {
        std::vector<std::string> texts;
        for (const YLabel& l : labels[i])
            texts.push_back(l.text);
        ASSERT_EQ(texts.size(), 2u) << i;
        EXPECT_EQ(read_back(texts.front()), s.panels[i].y_lo) << i;
        EXPECT_EQ(read_back(texts.back()), s.panels[i].y_hi) << i;
    }
}

// A range between two points of a curve holds the line between them, and
// nothing of the points beyond.
TEST(PartOfACurve, BetweenTwoOfItsPointsHoldsTheLineBetweenThem) {
    for (const Baseline baseline : {Baseline::automatic, Baseline::zero, Baseline::symmetric}) {
        figure::Figure f =
            one_panel({{"density", kDensity, {-1, 0, 1, 2}, {900, 0, 10, -900}}}, 0.4, 0.6);
        f.panels[0].baseline = baseline;
        const Scene s = figure::lay_out(f, 640, 480, monospace);
        ASSERT_EQ(s.panels.size(), 1u);
        const figure::PanelArea& p = s.panels[0];
        // y = 10 x there: from 4 to 6.
        EXPECT_LE(p.y_lo, baseline == Baseline::symmetric ? -6.0 : 4.0) << int(baseline);
        EXPECT_GT(p.y_hi, 6.0) << int(baseline);
        EXPECT_LT(p.y_hi, 7.0) << int(baseline);
        if (baseline == Baseline::automatic) {
            EXPECT_GT(p.y_lo, 3.0);
        }
    }
}

TEST(Curve, AGapBreaksItsLineInTwo) {
    const Scene s = figure::lay_out(
        one_panel({{"density", kDensity, {0, 1, 2, 3, 4}, {1, 2, kNaN, 3, 4}}}, 0, 4), 640, 480,
        monospace);
    const auto lines = lines_of(s, kDensity);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.size(), 2u);
    EXPECT_EQ(lines[1].points.size(), 2u);
    // Exact equality holds because the panel's x range is the figure's own, with no margin added,
    // so the first and last points fall on the edges.
    EXPECT_EQ(lines[0].points[0].first, s.panels[0].left);
    EXPECT_EQ(lines[1].points[1].first, s.panels[0].right);
    EXPECT_LT(lines[0].points[1].first, lines[1].points[0].first);
}

TEST(Curve, IsCutWhereItLeavesThePanelAtTheValuesOfTheEdges) {
    // y = x from -1 to 2 on an x range of [0, 1]; a second curve holds the y range to [0, 1].
    const Scene s = figure::lay_out(
        one_panel({{"line", kDensity, {-1, 0.5, 2}, {-1, 0.5, 2}}, {"hold", kMean, {0, 1}, {0, 1}}},
                  0, 1),
        800, 600, monospace);
    const auto lines = lines_of(s, kDensity);
    ASSERT_EQ(lines.size(), 1u);
    // The outer points are replaced by the crossings with the edges: (-1, -1) to (0.5, 0.5) meets
    // x = 0 at y = 0, and (0.5, 0.5) to (2, 2) meets x = 1 at y = 1. With the kept middle point
    // that makes three.
    ASSERT_EQ(lines[0].points.size(), 3u);
    const auto& p = s.panels[0];
    // Maps a device point back to data values. y is measured up from the bottom edge because
    // device y grows downwards.
    const auto value = [&](std::pair<double, double> point) {
        return std::pair{
            p.x_lo + (point.first - p.left) / (p.right - p.left) * (p.x_hi - p.x_lo),
            p.y_lo + (p.bottom - point.second) / (p.bottom - p.top) * (p.y_hi - p.y_lo)};
    };
    const auto [x0, y0] = value(lines[0].points.front());
    const auto [x1, y1] = value(lines[0].points.back());
    EXPECT_NEAR(x0, 0.0, 1e-12);
    EXPECT_NEAR(y0, 0.0, 1e-12);
    EXPECT_NEAR(x1, 1.0, 1e-12);
    EXPECT_NEAR(y1, 1.0, 1e-12);
    EXPECT_LT(p.y_lo, 0.0);  // a margin under the lowest value, and so a zero line
    EXPECT_GT(p.y_hi, 1.0);
}

TEST(Curve, OfManyPointsKeepsItsReachInEveryColumnWithAFewPointsEach) {
    // A fast sine of 200000 points over a panel some 700 units wide.
    figure::Series wiggle{"density", kDensity, {}, {}};
    // Some 286 samples fall into each column. The amplitude grows from 1 to 2, so the extreme
    // values lie near the right end and picking samples at a fixed interval could miss them.
    for (int i = 0; i < 200000; ++i) {
        wiggle.x.push_back(i / 199999.0);
        wiggle.y.push_back(std::sin(i * 0.01) * (1 + i / 199999.0));
    }
    const Scene s = figure::lay_out(one_panel({wiggle}, 0, 1), 800, 600, monospace);
    const auto lines = lines_of(s, kDensity);
    ASSERT_EQ(lines.size(), 1u);
    const auto& p = s.panels[0];
    // Allows eight points per column, about 5600 at 700 columns against 200000 given.
    EXPECT_LE(lines[0].points.size(), 4 * 2 * static_cast<std::size_t>(p.right - p.left + 1));
    // The curve still reaches its lowest and highest values, and the ends.
    double top = INFINITY, bottom = -INFINITY;
    for (const auto& [x, y] : lines[0].points) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const auto device_y = [&](double v) {
        return p.bottom - (v - p.y_lo) / (p.y_hi - p.y_lo) * (p.bottom - p.top);
    };
    const auto [lo, hi] = std::minmax_element(wiggle.y.begin(), wiggle.y.end());
    // The smallest device y belongs to the largest value, so top pairs with hi and bottom with lo.
    EXPECT_NEAR(top, device_y(*hi), 1e-9);
    EXPECT_NEAR(bottom, device_y(*lo), 1e-9);
    EXPECT_EQ(lines[0].points.front().first, p.left);
    EXPECT_EQ(lines[0].points.back().first, p.right);
}

TEST(Rug, ShowsEverySampleUpToItsLimitAndAnEvenSelectionBeyond) {
    // With the fixture's extra sample, the rug holds 2, 2000 and 100001 entries here.
    for (const auto& [samples, drawn] :
         std::vector<std::pair<std::size_t, std::size_t>>{{1, 1}, {1999, 1999}, {100000, 1999}}) {
        const figure::Figure f = three_panels(samples);
        const Scene s = figure::lay_out(f, 1280, 800, monospace);
        std::vector<double> xs;
        for (const auto& l : s.lines)
            if (is_rug(l, s)) xs.push_back(l.points[0].first);
        // (The fixture's last sample lies outside the x range, and is left out.)
        EXPECT_EQ(xs.size(), drawn) << samples << " samples";
        // From the first sample to near the last, evenly.
        const auto& p = s.panels[0];
        EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), p.left) << samples;
        if (samples > 1) {
            // Catches a selection that takes the first samples and drops the rest. A single sample
            // is exempt, since its only mark is at the left edge.
            EXPECT_GT(*std::max_element(xs.begin(), xs.end()), p.right - 0.01 * (p.right - p.left))
                << samples;
        }
    }
}

// Each legend entry names a curve in that curve's colour, beside a sample
// of its line, and the curve of that colour is drawn in the entry's panel:
// three panels of one curve each, and one panel of two.
TEST(Legend, EachEntryHasTheColourOfItsCurve) {
    figure::Figure two = one_panel(
        {wave("exact", kDensity, 0.4, 0.5, 0, 1), wave("sensed", kMean, 0.3, 0.5, 0, 1)}, 0, 1);
    for (const figure::Figure& f : {three_panels(10), two}) {
        const Scene s = figure::lay_out(f, 800, 600, monospace);
        ASSERT_EQ(s.panels.size(), f.panels.size());
        std::size_t entries = 0;
        for (std::size_t i = 0; i < f.panels.size(); ++i)
            for (const figure::Series& curve : f.panels[i].series) {
                SCOPED_TRACE(curve.name);
                const auto entry = std::find_if(s.texts.begin(), s.texts.end(), [&](auto& t) {
                    return t.text == curve.name && t.y < s.panels[0].top;
                });
                ASSERT_NE(entry, s.texts.end());
                ++entries;
                EXPECT_EQ(entry->colour, curve.colour);
                // The sample: a level line ending just left of the name, on its line.
                const auto sample = std::find_if(s.lines.begin(), s.lines.end(), [&](auto& l) {
                    return l.points.size() == 2 && l.points[0].second == l.points[1].second &&
                           l.points[1].first < entry->x &&
                           l.points[1].first > entry->x - entry->size &&
                           l.points[0].second < entry->y &&
                           l.points[0].second > entry->y - entry->size;
                });
                ASSERT_NE(sample, s.lines.end());
                EXPECT_EQ(sample->colour, curve.colour);
                // The curve in its colour inside its own panel, in no other.
                std::vector<std::size_t> panels_drawn;
                for (const figure::Polyline& l : lines_of(s, curve.colour))
                    for (std::size_t j = 0; j < s.panels.size(); ++j)
                        if (l.points[0].second >= s.panels[j].top &&
                            l.points[0].second <= s.panels[j].bottom)
                            panels_drawn.push_back(j);
                EXPECT_FALSE(panels_drawn.empty());
                for (const std::size_t j : panels_drawn)
                    EXPECT_EQ(j, i);
            }
        EXPECT_EQ(entries, f.panels.size() == 1 ? 2u : 3u);
    }
}

// Marks that read apart by hovering but share a legend name stand in the
// legend once, by that name, beside the curve's own entry.
TEST(Legend, NamesMarksThatShareAnEntryOnce) {
    figure::Figure f = one_panel({wave("cdf", kDensity, 0.4, 0.5, 0, 1)}, 0, 1);
    constexpr canvas::Colour grey = canvas::rgb(110, 110, 110);
    for (const auto& [p, name] :
         {std::pair{0.25, "lower quartile"}, {0.5, "median"}, {0.75, "upper quartile"}})
        f.panels[0].series.push_back(
            {name, grey, {p, p}, {0.0, p}, true, std::nullopt, "median and quartiles"});
    const Scene s = figure::lay_out(f, 800, 600, monospace);
    std::vector<std::string> legend;
    for (const Text& t : s.texts)
        if (t.y < s.panels[0].top && (t.colour == grey || t.colour == kDensity))
            legend.push_back(t.text);
    EXPECT_EQ(legend, (std::vector<std::string>{"cdf", "median and quartiles"}));
}

TEST(Spread, IsABarOfItsLengthInXUnitsWithItsValueOrAsWideAsThePanelAllows) {
    struct Case {
        double spread;
        const char* label;
        // Whether the bar fits into the panel at its true length; if not, it is shortened while
        // the label keeps the true value.
        bool whole;
    };
    for (const Case& c : {Case{0.25, "σ = 0.25", true}, Case{1.2345e-3, "σ = 0.00123", true},
                          Case{10.0, "σ = 10", false}}) {
        figure::Figure f = three_panels(10);
        f.spread = c.spread;
        const Scene s = figure::lay_out(f, 1000, 700, monospace);
        const auto& p = s.panels[0];
        // The x range is 3 wide, so a spread of 0.25 takes a twelfth of the panel and a spread of
        // 10 would take more than three panels.
        const double length = c.spread / (f.x_hi - f.x_lo) * (p.right - p.left);
        // The bar: the longest black horizontal line in the first panel, bar the frame.
        double bar = 0.0;
        for (const auto& l : s.lines)
            if (l.colour == canvas::kBlack && l.points.size() == 2 &&
                l.points[0].second == l.points[1].second && l.points[0].second > p.top)
                bar = std::max(bar, l.points[1].first - l.points[0].first);
        if (c.whole)
            EXPECT_NEAR(bar, length, 1e-9) << c.label;
        else
            EXPECT_TRUE(bar > 0.9 * (p.right - p.left) && bar < p.right - p.left) << bar;
        EXPECT_TRUE(std::any_of(s.texts.begin(), s.texts.end(), [&](const Text& t) {
            return t.text == c.label;
        })) << c.label;
    }
}

// A title too long for one line wraps at its spaces, whole; a word wider
// than the area sets the title smaller, never cut.
TEST(LayOut, ATitleTooLongForTheAreaWrapsWhole) {
    for (const std::string& title :
         {std::string("faithful.csv, eruptions: n = 272, missing 0, no boundary, σ = 0.3348 "
                      "eruptions units (Silverman)"),
          std::string(50, 'a') + " " + std::string(100, 'b') + "σ"}) {
        figure::Figure f = three_panels(5);
        f.title = title;
        const Scene s = figure::lay_out(f, 400, 300, monospace);
        std::string joined;
        double last_baseline = 0.0;
        for (const Text& t : s.texts) {
            if (t.y >= s.panels.front().top || t.colour != canvas::kBlack || t.x != s.texts[0].x)
                continue;
            if (!joined.empty()) {
                joined += " ";
                EXPECT_GE(t.y - last_baseline, t.size) << t.text;
            }
            joined += t.text;
            last_baseline = t.y;
            EXPECT_LE(t.x + monospace(t.text, t.size), 400) << t.text;
        }
        EXPECT_EQ(joined, title);
    }
}

TEST(LayOut, StandsUpToWhatTheWindowNeverPasses) {
    figure::Figure f = three_panels(5);
    // An area of no width, of NaN width or too low for its contents gives a scene without lines,
    // not an error.
    EXPECT_TRUE(figure::lay_out(f, 0, 300, monospace).lines.empty());
    EXPECT_TRUE(figure::lay_out(f, kNaN, 300, monospace).lines.empty());
    EXPECT_TRUE(figure::lay_out(f, 400, 20, monospace).lines.empty());
    // A single x value, curves of NaN only, no panels, no measure: still a frame and labels.
    f.x_lo = f.x_hi = 3.0;
    for (auto& panel : f.panels)
        for (auto& series : panel.series)
            std::fill(series.y.begin(), series.y.end(), kNaN);
    Scene s = figure::lay_out(f, 640, 480, nullptr);
    EXPECT_EQ(s.panels.size(), 3u);
    // A range of a single value is widened to both sides, since a width of zero can't be mapped
    // onto the panel.
    EXPECT_LT(s.panels[0].x_lo, 3.0);
    EXPECT_GT(s.panels[0].x_hi, 3.0);
    EXPECT_TRUE(lines_of(s, kDensity).empty());
    f.panels.clear();
    s = figure::lay_out(f, 640, 480, monospace);
    EXPECT_EQ(s.panels.size(), 1u);
}

// ---- the colours of print ----

// CIE L*a*b* of a colour (sRGB, D65), from linear light; by the standards'
// formulas, sharing nothing with the figure.
struct Lab {
    double l, a, b;
};

double linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Lab lab_of_linear(const std::array<double, 3>& rgb) {
    const auto [r, g, b] = rgb;
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

std::array<double, 3> linear_rgb(canvas::Colour c) {
    return {linear((c >> 16) & 0xFF), linear((c >> 8) & 0xFF), linear(c & 0xFF)};
}

// Machado, Oliveira and Fernandes (2009), full severity, on linear RGB.
using Simulation = std::array<std::array<double, 3>, 3>;
const std::pair<const char*, Simulation> kColourBlind[] = {
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868},
       {0.114503, 0.786281, 0.099216},
       {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968},
       {0.280085, 0.672501, 0.047413},
       {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779},
       {-0.078411, 0.930809, 0.147602},
       {0.004733, 0.691367, 0.303900}}}},
};

Lab seen(canvas::Colour c, const Simulation& m) {
    const std::array<double, 3> v = linear_rgb(c);
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2], 0.0, 1.0);
    return lab_of_linear(out);
}

double distance(const Lab& p, const Lab& q) { return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b); }

// The five derived functions (colour numbers 6 to 10, the density first) as
// a greyscale printer prints them: lightnesses at least 12 L* apart, the
// density the darkest; as each kind of colour blindness sees them: at
// least 18 apart (CIE76), where 2.3 is just noticeable. Every line is
// darker than a pale grey, so it shows on white paper.
TEST(PrintColours, ReadApartInGreyAndForColourBlindReaders) {
    std::vector<canvas::Colour> derived(figure::print_colours.begin() + 6,
                                        figure::print_colours.begin() + 11);
    for (std::size_t i = 0; i < derived.size(); ++i) {
        const double li = lab_of_linear(linear_rgb(derived[i])).l;
        EXPECT_LT(li, 80.0) << i;
        if (i > 0) {
            EXPECT_GT(li, lab_of_linear(linear_rgb(derived[0])).l)
                << i << ": darker than the density";
        }
        for (std::size_t j = 0; j < i; ++j) {
            const double lj = lab_of_linear(linear_rgb(derived[j])).l;
            EXPECT_GT(std::abs(li - lj), 12.0) << j << " and " << i << " in grey";
            for (const auto& [name, m] : kColourBlind)
                EXPECT_GT(distance(seen(derived[i], m), seen(derived[j], m)), 18.0)
                    << j << " and " << i << " with " << name;
        }
    }
}

// The picture keeps its own colours: the lime of the second derivative
// stays there, and only the figure takes the print colour.
TEST(PrintColours, LeaveThePicturesTableAsItIs) {
    EXPECT_EQ(canvas::plot_colours[10], canvas::rgb(0, 255, 0));
    EXPECT_EQ(canvas::plot_colours[6], canvas::rgb(255, 0, 255));
    EXPECT_NE(figure::print_colours[10], canvas::plot_colours[10]);
}

}  // namespace

namespace {

// ---- fills ----

constexpr canvas::Colour kBand = canvas::rgb(200, 100, 0);

// The device y of a value in a laid-out panel.
double device_y(const figure::PanelArea& a, double y) {
    return a.bottom - (y - a.y_lo) / (a.y_hi - a.y_lo) * (a.bottom - a.top);
}
double device_x(const figure::PanelArea& a, double x) {
    return a.left + (x - a.x_lo) / (a.x_hi - a.x_lo) * (a.right - a.left);
}

std::vector<figure::Fill> fills_of(const Scene& s, canvas::Colour colour) {
    std::vector<figure::Fill> out;
    for (const figure::Fill& f : s.fills)
        if (f.colour == colour) out.push_back(f);
    return out;
}

void expect_inside(const figure::Fill& fill, const figure::PanelArea& a) {
    for (const auto& [x, y] : fill.points) {
        EXPECT_GE(x, a.left - 1e-9);
        EXPECT_LE(x, a.right + 1e-9);
        EXPECT_GE(y, a.top - 1e-9);
        EXPECT_LE(y, a.bottom + 1e-9);
    }
}

figure::Figure banded() {
    std::vector<double> x, y, lower, upper;
    for (int i = 0; i <= 10; ++i) {
        x.push_back(i);
        y.push_back(1.0);
        lower.push_back(0.5);
        upper.push_back(i == 5 ? kNaN : 2.0);
    }
    figure::Figure f = one_panel({{"density", kDensity, x, y}}, 0, 10);
    f.panels[0].baseline = figure::Panel::Baseline::zero;
    f.panels[0].bands.push_back({kBand, 0.2, x, lower, upper});
    return f;
}

TEST(Band, IsFilledWithinItsPanelFromItsUpperEdgeBackAlongItsLowerAndBrokenAtAGap) {
    const Scene s = figure::lay_out(banded(), 480, 320, monospace);
    ASSERT_EQ(s.panels.size(), 1u);
    const figure::PanelArea& a = s.panels[0];
    // The panel's range holds the band, which rises above its curve.
    EXPECT_GE(a.y_hi, 2.0);
    const std::vector<figure::Fill> fills = fills_of(s, kBand);
    ASSERT_EQ(fills.size(), 2u) << "the gap at x = 5 splits the band";
    for (const figure::Fill& fill : fills) {
        EXPECT_DOUBLE_EQ(fill.opacity, 0.2);
        expect_inside(fill, a);
    }
    // x 0..4 along the upper edge, then back along the lower: 10 vertices.
    ASSERT_EQ(fills[0].points.size(), 10u);
    EXPECT_NEAR(fills[0].points[0].first, device_x(a, 0), 1e-9);
    EXPECT_NEAR(fills[0].points[0].second, device_y(a, 2.0), 1e-9);
    EXPECT_NEAR(fills[0].points[4].first, device_x(a, 4), 1e-9);
    EXPECT_NEAR(fills[0].points[5].first, device_x(a, 4), 1e-9);
    EXPECT_NEAR(fills[0].points[5].second, device_y(a, 0.5), 1e-9);
    EXPECT_NEAR(fills[1].points[0].first, device_x(a, 6), 1e-9);
}

TEST(Band, BeyondThePanelsRangeIsCutAtItsEdges) {
    figure::Figure f = banded();
    f.x_lo = 2;
    f.x_hi = 3.5;
    f.panels[0].baseline = figure::Panel::Baseline::unit;  // 0..1: the upper edge is cut
    const Scene s = figure::lay_out(f, 480, 320, monospace);
    const std::vector<figure::Fill> fills = fills_of(s, kBand);
    ASSERT_EQ(fills.size(), 1u);
    const figure::PanelArea& a = s.panels[0];
    expect_inside(fills[0], a);
    double top = a.bottom, left = a.right, right = a.left;
    for (const auto& [x, y] : fills[0].points) {
        top = std::min(top, y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    EXPECT_NEAR(top, a.top, 1e-9);
    EXPECT_NEAR(left, a.left, 1e-9);
    EXPECT_NEAR(right, a.right, 1e-9);
}

TEST(Series, WithAFillHasTheAreaItsPointsEncloseFilledAtItsOpacity) {
    constexpr canvas::Colour grey = canvas::rgb(150, 150, 150);
    figure::Series bars{"histogram", grey, {0, 0, 2, 2, 4, 4}, {0, 1, 1, 0.5, 0.5, 0}};
    bars.fill = 0.25;
    const Scene s = figure::lay_out(one_panel({bars}, -1, 5), 480, 320, monospace);
    const std::vector<figure::Fill> fills = fills_of(s, grey);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_DOUBLE_EQ(fills[0].opacity, 0.25);
    const figure::PanelArea& a = s.panels[0];
    ASSERT_EQ(fills[0].points.size(), bars.x.size());
    for (std::size_t i = 0; i < bars.x.size(); ++i) {
        EXPECT_NEAR(fills[0].points[i].first, device_x(a, bars.x[i]), 1e-9) << i;
        EXPECT_NEAR(fills[0].points[i].second, device_y(a, bars.y[i]), 1e-9) << i;
    }
    // Its outline is still drawn.
    EXPECT_FALSE(lines_of(s, grey).empty());
    // A series without a fill has none.
    EXPECT_TRUE(fills_of(figure::lay_out(one_panel({{"d", grey, bars.x, bars.y}}, -1, 5), 480, 320,
                                         monospace),
                         grey)
                    .empty());
}

TEST(CellMap, IsARectangleForEachRunOfOneColourAlongARowOnALogAxis) {
    constexpr canvas::Colour a = canvas::rgb(34, 151, 230), b = canvas::rgb(223, 83, 107),
                             c = canvas::rgb(205, 11, 188);
    figure::Figure f;
    f.x_lo = 0;
    f.x_hi = 4;
    figure::Panel map;
    map.y_title = "spread";
    map.log_y = true;
    map.map = figure::CellMap{{0, 1, 2, 3, 4},
                              {std::log(0.1), std::log(1.0), std::log(10.0)},
                              {{a, a, b, b}, {c, b, b, b}}};
    f.panels.push_back(map);
    const Scene s = figure::lay_out(f, 480, 320, monospace);
    ASSERT_EQ(s.panels.size(), 1u);
    const figure::PanelArea& area = s.panels[0];
    EXPECT_DOUBLE_EQ(area.y_lo, std::log(0.1));
    EXPECT_DOUBLE_EQ(area.y_hi, std::log(10.0));
    ASSERT_EQ(s.fills.size(), 4u);
    struct Cell {
        canvas::Colour colour;
        double x0, x1, y0, y1;
    };
    const Cell expected[] = {{a, 0, 2, std::log(0.1), std::log(1.0)},
                             {b, 2, 4, std::log(0.1), std::log(1.0)},
                             {c, 0, 1, std::log(1.0), std::log(10.0)},
                             {b, 1, 4, std::log(1.0), std::log(10.0)}};
    for (std::size_t i = 0; i < 4; ++i) {
        const figure::Fill& fill = s.fills[i];
        EXPECT_EQ(fill.colour, expected[i].colour) << i;
        EXPECT_DOUBLE_EQ(fill.opacity, 1.0);
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const auto& [x, y] : fill.points) {
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        EXPECT_NEAR(left, device_x(area, expected[i].x0), 1e-6) << i;
        EXPECT_NEAR(right, device_x(area, expected[i].x1), 1e-6) << i;
        EXPECT_NEAR(bottom, device_y(area, expected[i].y0), 1e-6) << i;
        EXPECT_NEAR(top, device_y(area, expected[i].y1), 1e-6) << i;
    }
    // Its y labels name spreads, at their logarithms: 10⁰ stands at ln 1.
    const auto one = std::find_if(s.texts.begin(), s.texts.end(), [&](const Text& t) {
        return t.text == "10⁰" && t.x <= area.left;
    });
    ASSERT_NE(one, s.texts.end());
    EXPECT_NEAR(one->y - 0.35 * one->size, device_y(area, 0.0), 1e-6);
}

TEST(Svg, HoldsEachFillAsAPolygonOfItsColourAndOpacityUnderEveryLine) {
    const Scene s = figure::lay_out(banded(), 480, 320, monospace);
    const std::string svg = figure::svg_document(s, "t", "d", "DejaVu Sans");
    const std::string band = "<polygon fill=\"#c86400\" fill-opacity=\"0.2\" points=\"";
    std::size_t count = 0;
    for (std::size_t at = svg.find(band); at != std::string::npos; at = svg.find(band, at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << svg;
    ASSERT_NE(svg.find("<polyline"), std::string::npos);
    EXPECT_LT(svg.find("<polygon"), svg.find("<polyline"));
    // An opaque fill carries no opacity.
    Scene opaque;
    opaque.width = opaque.height = 10;
    opaque.fills.push_back({{{0, 0}, {5, 0}, {5, 5}}, kBand, 1.0});
    EXPECT_NE(figure::svg_document(opaque, "t", "d", "DejaVu Sans")
                  .find("<polygon fill=\"#c86400\" points=\"0,0 5,0 5,5\"/>"),
              std::string::npos);
}

TEST(Note, StandsUnderTheXTitleInLinesThatFillTheWidth) {
    figure::Figure f = banded();
    f.x_title = "waiting (min)";
    f.note = kNote;
    const Scene s = figure::lay_out(f, 480, 320, monospace);
    const auto title = std::find_if(s.texts.begin(), s.texts.end(),
                                    [](const Text& t) { return t.text == "waiting (min)"; });
    ASSERT_NE(title, s.texts.end());
    std::string read;
    for (const Text& t : s.texts)
        if (t.y > title->y) {
            read += (read.empty() ? "" : " ") + t.text;
            EXPECT_LE(t.x + monospace(t.text, t.size), 480.0) << t.text;
        }
    EXPECT_EQ(read, kNote);
}

}  // namespace
