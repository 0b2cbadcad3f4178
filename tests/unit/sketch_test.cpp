// Sketches: their text read and written, merged by laying texts end to end,
// refused where a number or a header is wrong; the curves drawn from their
// moments held to the direct sums over the values themselves; the rules
// from their bins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/samples_reader.h"
#include "data/sketch.h"
#include "estimate/estimate.h"
#include "estimate/own_samples.h"
#include "estimate/sample_set.h"
#include "estimate/sketch_sums.h"
#include "numerics/action_error.h"
#include "numerics/bandwidth.h"
#include "oracle/estimate_oracle.h"

namespace {

using estimate::BoundaryMethod;

// The set the estimate reads from a sketch, as the command line makes it.
estimate::SampleSet set_of(const sketch::Sketch& s) {
    return estimate::SampleSet(std::make_shared<const estimate::SketchSums>(estimate::bins_of(s)));
}

sketch::Header header(double from, double to, std::int64_t bins) {
    return sketch::Header{from, to, bins, "x", "cm"};
}

std::vector<double> sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Data where a sketch is hardest: point masses on bin edges (every offset
// -1/2), clusters narrower than a few bins, a long tail, both ends of a
// declared support.
struct Data {
    const char* name;
    std::vector<double> values;
    sketch::Header header;
};

std::vector<Data> data_sets() {
    std::mt19937_64 random(38);
    std::vector<Data> sets;
    {
        // Support [0, 1024] in 1024 bins: each integer is a bin's lower edge.
        std::vector<double> v;
        for (const auto& [at, count] :
             std::vector<std::pair<double, int>>{{500, 3000}, {503, 1000}, {510, 2000}, {640, 7}})
            v.insert(v.end(), static_cast<std::size_t>(count), at);
        sets.push_back({"point masses on bin edges", sorted(v), header(0, 1024, 1024)});
    }
    {
        std::normal_distribution<double> narrow(300, 0.02), broad(700, 40);
        std::vector<double> v;
        for (int i = 0; i < 2000; ++i)
            v.push_back(narrow(random));
        for (int i = 0; i < 5000; ++i)
            v.push_back(broad(random));
        v = sorted(v);
        sets.push_back({"two clusters", v, sketch::support_around(v.front(), v.back(), 4096)});
    }
    {
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<double> v;
        for (int i = 0; i < 8000; ++i)
            v.push_back(1 + std::pow(u(random), -1 / 1.3));
        v = sorted(v);
        sets.push_back({"long tail", v, sketch::support_around(v.front(), v.back(), 65536)});
    }
    {
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<double> v;
        for (int i = 0; i < 5000; ++i)
            v.push_back(u(random) * u(random));
        v.insert(v.end(), 300, 0.0);
        v.insert(v.end(), 300, 1.0);
        sets.push_back({"declared support, mass at both ends", sorted(v), header(0, 1, 1024)});
    }
    return sets;
}

struct Deviation {
    double curve[estimate::curve_types] = {};
};

// The largest deviation of each curve from the direct sums, in the units
// the bounds are stated in: of the curve's largest magnitude for the density
// and derivatives, of s and s^2 for the running mean and spread. A running
// moment defined on one side only is a fault unless the values in reach
// weigh one at their peak to within a millionth, where either is right.
Deviation deviation(const estimate::Curves& got, const std::vector<oracle::EstimatePoint>& want,
                    double spread) {
    using estimate::CurveType;
    const auto want_of = [](const oracle::EstimatePoint& p, int type) -> long double {
        switch (type) {
            case estimate::density:
                return p.density;
            case estimate::running_mean:
                return p.running_mean;
            case estimate::running_spread:
                return p.running_spread;
            case estimate::first_derivative:
                return p.first_derivative;
            default:
                return p.second_derivative;
        }
    };
    Deviation d;
    for (int type = 0; type < estimate::curve_types; ++type) {
        long double largest = 0;
        for (const auto& p : want)
            if (!std::isnan(want_of(p, type)))
                largest = std::max(largest, std::fabs(want_of(p, type)));
        const long double scale = type == estimate::running_mean     ? spread
                                  : type == estimate::running_spread ? spread * spread
                                                                     : largest;
        for (std::size_t j = 0; j < want.size(); ++j) {
            const long double w = want_of(want[j], type);
            const double g = got.values[type][j];
            if (std::isnan(w) != std::isnan(g)) {
                const long double s0 = want[j].s[0];
                EXPECT_NEAR(static_cast<double>(s0), 1.0, 1e-6)
                    << "curve " << type << " defined on one side only at " << got.x[j];
                continue;
            }
            if (!std::isnan(w))
                d.curve[type] =
                    std::max(d.curve[type], static_cast<double>(std::fabs(g - w) / scale));
        }
    }
    return d;
}

// The curves of a sketch against the direct sums over its values, at
// spreads from 4 bins (the narrowest it takes) to a quarter of the range,
// with no boundary and with each method at declared bounds: the density and
// derivatives within 1e-9 of their largest magnitude, the running moments
// within 1e-7 of s and s^2.
TEST(SketchCurves, MatchTheValuesThemselvesFromFourBinsUp) {
    for (const Data& data : data_sets()) {
        const sketch::Sketch s = sketch::of_sorted(data.values, data.header, 0);
        const estimate::SampleSet set = set_of(s);
        const double width = data.header.width();
        const double range = data.values.back() - data.values.front();
        struct Spread {
            double value;
            const char* what;
        };
        for (const Spread spread : {Spread{4 * width, "4 bins"}, Spread{4.7 * width, "4.7 bins"},
                                    Spread{11 * width, "11 bins"}, Spread{64 * width, "64 bins"},
                                    Spread{range / 4, "a quarter of the range"}}) {
            if (spread.value < 4 * width) continue;
            struct Bounds {
                std::optional<double> lower, upper;
                BoundaryMethod method;
            };
            std::vector<Bounds> bounds{{std::nullopt, std::nullopt, BoundaryMethod::reflect}};
            if (data.header.from <= data.values.front() && data.header.to >= data.values.back())
                for (const BoundaryMethod m :
                     {BoundaryMethod::reflect, BoundaryMethod::renormalize, BoundaryMethod::linear})
                    bounds.push_back({data.values.front(), data.values.back(), m});
            for (const Bounds& b : bounds) {
                const estimate::Boundary boundary{b.lower, b.upper, b.method};
                // Where the curves change fastest: across the values, and
                // within a few spreads of the densest stretch.
                const auto [lo, hi] = estimate::default_range(set, spread.value, boundary);
                std::vector<double> x = estimate::even_points(lo, hi, 200);
                const double middle = data.values[data.values.size() / 2];
                for (const double p : estimate::even_points(middle - 3 * spread.value,
                                                            middle + 3 * spread.value, 200))
                    if (boundary.holds(p)) x.push_back(p);
                const estimate::Curves got = estimate::evaluate(set, spread.value, boundary, x);
                oracle::EstimateCase c{data.values, spread.value, b.lower, b.upper,
                                       static_cast<oracle::BoundaryMethod>(b.method)};
                const Deviation d = deviation(got, oracle::estimate_at(c, x), spread.value);
                const std::string what = std::string(data.name) + ", spread " + spread.what +
                                         ", bounds " +
                                         (b.lower ? estimate::method_key(b.method) : "none");
                EXPECT_LE(d.curve[estimate::density], 1e-9) << what;
                EXPECT_LE(d.curve[estimate::first_derivative], 1e-9) << what;
                EXPECT_LE(d.curve[estimate::second_derivative], 1e-9) << what;
                EXPECT_LE(d.curve[estimate::running_mean], 1e-7) << what;
                EXPECT_LE(d.curve[estimate::running_spread], 1e-7) << what;
            }
        }
    }
}

// Below four bins the moments no longer hold the curves: refused, naming
// the width and the narrowest spread, by the spreads a user can set too.
TEST(SketchCurves, ANarrowerSpreadIsRefusedNamingTheNarrowest) {
    const Data data = data_sets().front();  // bins 1 wide
    const estimate::SampleSet set = set_of(sketch::of_sorted(data.values, data.header, 0));
    const std::vector<double> x{500, 501};
    try {
        estimate::evaluate(set, 3.99, {}, x);
        FAIL() << "a spread of 3.99 bins was taken";
    } catch (const numerics::ActionError& e) {
        EXPECT_STREQ(e.what(), "this sketch's bins are 1 wide: spreads from 4");
    }
    EXPECT_NO_THROW(estimate::evaluate(set, 4, {}, x));
    EXPECT_EQ(estimate::spread_range(set).low, 4);
}

// Scott's and Silverman's rules from the bins: the standard deviation from
// the moments is the values' own, the quartiles lie within a bin of theirs.
// The rules that need the values are refused by name.
TEST(SketchRules, ScottAndSilvermanFromTheBins) {
    for (const Data& data : data_sets()) {
        const estimate::SampleSet set = set_of(sketch::of_sorted(data.values, data.header, 0));
        const double width = data.header.width();
        const double range = data.values.back() - data.values.front();
        for (const bandwidth::Rule rule : {bandwidth::Rule::scott, bandwidth::Rule::silverman}) {
            const double want = bandwidth::estimate(rule, data.values, range).value;
            const double n = static_cast<double>(data.values.size());
            // Each quartile within one bin: the IQR within two, scaled as the rule scales it.
            const double allowed = 1.06 * std::pow(n, -0.2) * 2 * width / 1.34 + 1e-12 * want;
            try {
                EXPECT_NEAR(set.sketch()->rule(rule).value, want, allowed)
                    << data.name << ", " << bandwidth::name(rule);
            } catch (const numerics::ActionError& e) {
                // Narrower than the sketch serves: so is the rows' own rule.
                EXPECT_LT(want, 4 * width * (1 + 1e-9)) << data.name << ": " << e.what();
            }
        }
        EXPECT_THROW(set.sketch()->rule(bandwidth::Rule::sheather_jones), numerics::ActionError);
    }
    // Normal values: the standard deviation decides, exactly as from the values.
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal(3, 2);
    std::vector<double> v;
    for (int i = 0; i < 50000; ++i)
        v.push_back(normal(random));
    v = sorted(v);
    const estimate::SampleSet set =
        set_of(sketch::of_sorted(v, sketch::support_around(v.front(), v.back(), 65536), 0));
    const double want = bandwidth::estimate(bandwidth::Rule::scott, v, v.back() - v.front()).value;
    EXPECT_NEAR(set.sketch()->rule(bandwidth::Rule::scott).value, want, 1e-12 * want);
}

// --- the text ---

sketch::Sketch of(std::vector<double> values, const sketch::Header& h, std::int64_t missing = 0) {
    return sketch::of_sorted(sorted(std::move(values)), h, missing);
}

void expect_same(const sketch::Sketch& got, const sketch::Sketch& want, double tolerance) {
    EXPECT_EQ(got.header, want.header);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.missing, want.missing);
    EXPECT_EQ(got.outside, want.outside);
    EXPECT_EQ(got.smallest, want.smallest);
    EXPECT_EQ(got.largest, want.largest);
    ASSERT_EQ(got.bins.size(), want.bins.size());
    for (std::size_t b = 0; b < want.bins.size(); ++b) {
        ASSERT_EQ(got.bins[b].index, want.bins[b].index);
        EXPECT_EQ(got.bins[b].weight, want.bins[b].weight);
        for (int k = 0; k < sketch::powers; ++k)
            EXPECT_NEAR(static_cast<double>(got.bins[b].sums[k]),
                        static_cast<double>(want.bins[b].sums[k]),
                        tolerance * std::ldexp(static_cast<double>(want.bins[b].weight), -k - 1))
                << "bin " << want.bins[b].index << ", e^" << k + 1;
    }
}

// The offsets, their bins and their powers as the header documents them,
// against a value's place worked out by hand: 2.3 in [0, 1024) of 1024 bins
// lies in bin 2, 0.3 above its lower edge, -0.2 from its centre.
TEST(SketchText, BinsAndOffsetsAreThoseTheHeaderStates) {
    const sketch::Sketch s = of({2.3, 2.3, 1023.9, 1024}, header(0, 1024, 1024));
    ASSERT_EQ(s.bins.size(), 2u);
    EXPECT_EQ(s.bins[0].index, 2);
    EXPECT_EQ(s.bins[0].weight, 2);
    const double e = 2.3 - 2.5;
    for (int k = 0; k < sketch::powers; ++k)
        EXPECT_NEAR(static_cast<double>(s.bins[0].sums[k]), 2 * std::pow(e, k + 1),
                    1e-15 * std::pow(0.2, k + 1));
    // The upper end of the support belongs to the last bin, at +1/2.
    EXPECT_EQ(s.bins[1].index, 1023);
    EXPECT_EQ(s.bins[1].weight, 2);
    EXPECT_NEAR(static_cast<double>(s.bins[1].sums[0]), 0.4 + 0.5, 1e-12);
    EXPECT_EQ(s.smallest, 2.3);
    EXPECT_EQ(s.largest, 1024);
}

// Without a support, the smallest and largest values are centres of the end bins.
TEST(SketchText, TheSupportAroundTheValuesCentresTheirEnds) {
    const sketch::Header h = sketch::support_around(-1, 3, 1024);
    EXPECT_NEAR(h.from + h.width() / 2, -1, 1e-15);
    EXPECT_NEAR(h.to - h.width() / 2, 3, 1e-15);
    const sketch::Sketch s = of({-1, 3, 0.5}, h);
    EXPECT_EQ(s.bins.front().index, 0);
    EXPECT_EQ(s.bins.back().index, 1023);
    EXPECT_EQ(s.outside, 0);
}

// Written and read back, a sketch is the same to the doubles' shortest text;
// the parts of a set of values, each sketched alone and their texts laid end
// to end in either order, read as the sketch of the whole.
TEST(SketchText, PartsLaidEndToEndInAnyOrderAreTheWhole) {
    std::mt19937_64 random(11);
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> all;
    std::vector<std::vector<double>> parts(3);
    for (int i = 0; i < 30000; ++i) {
        const double v = std::round(normal(random) * 1000) / 1000;  // many values repeat
        all.push_back(v);
        parts[static_cast<std::size_t>(i % 3)].push_back(v);
    }
    const sketch::Header h = header(-8, 8, 4096);
    const sketch::Sketch whole = of(all, h, 7);
    expect_same(sketch::read(sketch::write(whole), "w.csv"), whole, 1e-15);
    std::vector<std::string> texts;
    const std::int64_t missing[] = {3, 0, 4};
    for (std::size_t p = 0; p < parts.size(); ++p)
        texts.push_back(sketch::write(of(parts[p], h, missing[p])));
    expect_same(sketch::read(texts[0] + texts[1] + texts[2], "a.csv"), whole, 1e-13);
    expect_same(sketch::read(texts[2] + texts[0] + texts[1], "b.csv"), whole, 1e-13);
}

// An engine's text: CR LF line ends, short rows padded with empty cells, a
// column name that needs quotes; the same sketch.
TEST(SketchText, AnEnginesPaddedRowsReadTheSame) {
    sketch::Header h = header(0, 4, 1024);
    h.column = "height, \"cm\"";
    const sketch::Sketch s = of({1, 1.5, 2, 2.25}, h);
    std::string padded;
    std::string text = sketch::write(s);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        const auto cells = std::count(line.begin(), line.end(), ',') + 1;
        if (line.find('"') == std::string::npos) line += std::string(10 - cells, ',');
        padded += line + "\r\n";
        at = end + 1;
    }
    expect_same(sketch::read(padded, "p.csv"), s, 0);
    EXPECT_TRUE(sketch::is_sketch(padded));
    EXPECT_TRUE(sketch::is_sketch("\xEF\xBB\xBF" + padded));
    EXPECT_FALSE(sketch::is_sketch("x\n1\n2\n"));
}

// Every fault names its line (or the file, for a fault of the whole).
TEST(SketchText, FaultsAreRefusedNamingTheLine) {
    const std::string first = "kernova sketch,support=0:1,bins=1024,column=x,unit=\n";
    const std::string figures = "count,2\nmissing,0\noutside,0\nsmallest,0.1\nlargest,0.9\n";
    const std::string good_bin = "5,1,0.1,0.01,0.001,0.0001,1e-05,1e-06,1e-07,1e-08\n";
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {first + figures + "1024,1,0,0,0,0,0,0,0,0\n",
         "s.csv, line 7: bin 1024 is outside 0 .. 1023"},
        {first + figures + "-1,1,0,0,0,0,0,0,0,0\n", "s.csv, line 7: bin -1 is outside 0 .. 1023"},
        {first + figures + "3,1,0,inf,0,0,0,0,0,0\n",
         "s.csv, line 7: \"inf\" is not a finite number"},
        {first + figures + "3,1,0,nan,0,0,0,0,0,0\n",
         "s.csv, line 7: \"nan\" is not a finite number"},
        {first + figures + "3,-1,0,0,0,0,0,0,0,0\n", "s.csv, line 7: the weight -1 is negative"},
        {first + figures + "3,1,0.6,0,0,0,0,0,0,0\n",
         "s.csv, line 7: the sum of e^1, 0.6, is beyond what a weight of 1 holds"},
        {first + figures + "3,1,0,0\n",
         "s.csv, line 7: a bin's row holds its number, its weight and 8 sums, not 4 cells"},
        {first + "total,3\n", "s.csv, line 2: \"total\" is neither a bin nor a figure of a sketch"},
        {first + "count,-3\n", "s.csv, line 2: \"-3\" is not a count"},
        {"5,1,0,0,0,0,0,0,0,0\n",
         "s.csv, line 1: a sketch begins with its line \"kernova sketch,support=A:B,bins=N,...\""},
        {first + figures + good_bin + "kernova sketch,support=0:1,bins=2048,column=x,unit=\n",
         "s.csv, line 8: a sketch of support=0:1,bins=2048, column x added to one of "
         "support=0:1,bins=1024, column x"},
        {first + figures + good_bin + "kernova sketch,support=0:2,bins=1024,column=x,unit=\n",
         "s.csv, line 8: a sketch of support=0:2,bins=1024, column x added to one of "
         "support=0:1,bins=1024, column x"},
        {first + figures + good_bin + "kernova sketch,support=0:1,bins=1024,column=y,unit=\n",
         "s.csv, line 8: a sketch of support=0:1,bins=1024, column y added to one of "
         "support=0:1,bins=1024, column x"},
        {"kernova sketch,support=0:1,bins=1000,column=x,unit=\n",
         "s.csv, line 1: bins=1000 is not a power of two from 1024 to 1048576"},
        {"kernova sketch,support=0:1,bins=4194304,column=x,unit=\n",
         "s.csv, line 1: bins=4194304 is not a power of two from 1024 to 1048576"},
        {"kernova sketch,support=1:0,bins=1024,column=x,unit=\n",
         "s.csv, line 1: support=1:0 is not an interval of positive finite width"},
        {"kernova sketch,support=0:1,bins=1024\n",
         "s.csv, line 1: \"kernova sketch,support=0:1,bins=1024\" is not a sketch's first line"},
        {first + "count,2\noutside,3\nsmallest,0.1\nlargest,0.9\n" + good_bin,
         "s.csv: 3 values lie outside the sketch's support 0:1"},
        {first + "count,1\nsmallest,0.5\nlargest,0.5\n" + good_bin,
         "s.csv: a sketch needs two different values"},
        {"", "s.csv: an empty file is no sketch"},
    };
    for (const Case& c : cases) {
        try {
            sketch::read(c.text, "s.csv");
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const samples_reader::FileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
    // The same text whole is taken, and a repeated identical first line with it.
    EXPECT_NO_THROW(sketch::read(first + figures + good_bin + first + good_bin, "s.csv"));
}

}  // namespace
