#include "figure/figure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace figure {
namespace {

constexpr canvas::Colour kFrame = canvas::rgb(64, 64, 64);
constexpr canvas::Colour kGrid = canvas::rgb(230, 230, 230);
constexpr canvas::Colour kZero = canvas::rgb(150, 150, 150);
constexpr canvas::Colour kRug = canvas::rgb(80, 80, 80);

// Beyond this many samples the rug shows an even selection: more ticks than
// a screen has columns tell nothing more and only slow the painting.
constexpr std::size_t kMostRugTicks = 2000;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The value n x 10^k written out in full, without trailing zeros.
std::string fixed_text(std::int64_t n, int k) {
    if (n == 0) return "0";
    std::string digits = std::to_string(n < 0 ? -n : n);
    if (k >= 0) {
        digits.append(static_cast<std::size_t>(k), '0');
    } else {
        const std::size_t places = static_cast<std::size_t>(-k);
        if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
        digits.insert(digits.size() - places, 1, '.');
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return n < 0 ? "-" + digits : digits;
}

// The value n x 10^k as a mantissa and a power of ten: "2.5e6", "1e-12".
std::string exponent_text(std::int64_t n, int k) {
    if (n == 0) return "0";
    std::uint64_t m = static_cast<std::uint64_t>(n < 0 ? -n : n);
    while (m % 10 == 0) {
        m /= 10;
        ++k;
    }
    const std::string digits = std::to_string(m);
    std::string text = digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += "e" + std::to_string(k + static_cast<int>(digits.size()) - 1);
    return n < 0 ? "-" + text : text;
}

// Read as C reads it in any locale: a figure's labels never use a comma.
// NaN where the text names no double ("2e308" lies beyond the largest), so
// that no tick stands at a value its label does not name.
double read_number(const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

// Ticks at n x 10^k for each n of `digits`, each at the value its label
// reads (NaN for one beyond the doubles, which no range holds). Numbers of a million and more or
// below 0.0001 (the axis's magnitude) read best as a power of ten, where that is the shorter text.
std::vector<Tick> labelled(const std::vector<std::int64_t>& digits, int k, double magnitude) {
    std::vector<std::string> fixed, exponent;
    std::size_t fixed_length = 0, exponent_length = 0;
    for (const std::int64_t n : digits) {
        fixed.push_back(fixed_text(n, k));
        exponent.push_back(exponent_text(n, k));
        fixed_length = std::max(fixed_length, fixed.back().size());
        exponent_length = std::max(exponent_length, exponent.back().size());
    }
    const bool far = magnitude >= 1e6 || magnitude < 1e-4;
    const std::vector<std::string>& labels =
        far && exponent_length < fixed_length ? exponent : fixed;
    std::vector<Tick> result;
    for (const std::string& label : labels)
        result.push_back({read_number(label), label});
    return result;
}

// Three significant digits, with a short exponent where one is needed.
std::string short_number(double value) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 3).ptr;
    std::string text(buffer, end);
    const std::size_t e = text.find('e');
    if (e == std::string::npos) return text;
    std::string power = text.substr(e + 1);
    const bool negative = power[0] == '-';
    if (power[0] == '-' || power[0] == '+') power.erase(0, 1);
    while (power.size() > 1 && power[0] == '0')
        power.erase(0, 1);
    return text.substr(0, e) + "e" + (negative ? "-" : "") + power;
}

struct Rect {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// A linear map from values to device coordinates, in extended precision so
// that values far outside the range map to finite coordinates to be clipped.
struct Map {
    long double value0 = 0.0L, device0 = 0.0L, scale = 1.0L;
    long double operator()(double v) const { return device0 + (v - value0) * scale; }
};

Map map_between(double lo, double hi, double device_lo, double device_hi) {
    return {
        lo, device_lo,
        (static_cast<long double>(device_hi) - device_lo) / (static_cast<long double>(hi) - lo)};
}

// A range that can be drawn: finite, with lo < hi; a single value is widened
// about itself.
std::pair<double, double> drawable(double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {0.0, 1.0};
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) {
        const double d = lo != 0.0 ? std::fabs(lo) * 0.1 : 1.0;
        lo -= d;
        hi += d;
    }
    if (!(lo < hi)) {
        lo = std::nextafter(lo, -kInfinity);
        hi = std::nextafter(hi, kInfinity);
    }
    return {std::max(lo, -std::numeric_limits<double>::max()),
            std::min(hi, std::numeric_limits<double>::max())};
}

// The lowest and highest values a panel's lines take within the x range:
// their points there and, where a line crosses an end of the range, its
// value at that end, so that a range between two points still holds the
// line between them. Lowest above highest where there are none.
std::pair<double, double> values_within(const Panel& panel, double x_lo, double x_hi) {
    double lo = kInfinity, hi = -kInfinity;
    const auto take = [&](double y) {
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    };
    for (const Band& b : panel.bands)
        for (std::size_t i = 0; i < b.x.size() && i < b.lower.size() && i < b.upper.size(); ++i)
            if (b.x[i] >= x_lo && b.x[i] <= x_hi)
                for (const double y : {b.lower[i], b.upper[i]})
                    if (std::isfinite(y)) take(y);
    for (const Series& s : panel.series) {
        const std::size_t n = std::min(s.x.size(), s.y.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
            if (s.x[i] >= x_lo && s.x[i] <= x_hi) take(s.y[i]);
            if (i == 0 || !std::isfinite(s.x[i - 1]) || !std::isfinite(s.y[i - 1])) continue;
            const long double x0 = s.x[i - 1], y0 = s.y[i - 1], x1 = s.x[i], y1 = s.y[i];
            for (const double end : {x_lo, x_hi})
                if ((x0 < end && end < x1) || (x1 < end && end < x0))
                    take(static_cast<double>(y0 + (end - x0) / (x1 - x0) * (y1 - y0)));
        }
    }
    return {lo, hi};
}

// n x 10^k, the least number of two significant digits at or above v > 0.
std::pair<std::int64_t, int> two_digits_above(long double v) {
    int k = static_cast<int>(std::floor(std::log10(v))) - 1;
    long double n = std::ceil(v / std::pow(10.0L, k));
    // log10 may round across a power of ten.
    if (n > 99.0L) n = std::ceil(v / std::pow(10.0L, ++k));
    if (n < 10.0L) n = std::ceil(v / std::pow(10.0L, --k));
    return {static_cast<std::int64_t>(n), k};
}

// The y range of a panel from the values within the x range, with a
// margin so that no curve runs along the frame: automatically from zero
// where the values are all of one sign and reach near it; from zero
// always for the zero baseline; for the symmetric one [-m, m], m a number
// of two significant digits above the largest magnitude and its margin,
// so that the ends can be labelled.
std::pair<double, double> value_range(const Panel& panel, double x_lo, double x_hi) {
    if (panel.map && panel.map->y_edges.size() >= 2)
        return drawable(panel.map->y_edges.front(), panel.map->y_edges.back());
    auto [lo, hi] = values_within(panel, x_lo, x_hi);
    const bool none = lo > hi;
    switch (panel.baseline) {
        case Panel::Baseline::zero: {
            if (none || !(hi > 0.0)) return {0.0, 1.0};
            const long double top = hi * 1.05L;
            return {0.0, static_cast<double>(
                             std::min<long double>(top, std::numeric_limits<double>::max()))};
        }
        case Panel::Baseline::symmetric: {
            const double magnitude = none ? 0.0 : std::max(std::fabs(lo), std::fabs(hi));
            if (!(magnitude > 0.0)) return {-1.0, 1.0};
            const auto [n, k] = two_digits_above(magnitude * 1.05L);
            const double m = read_number(exponent_text(n, k));
            // (Beyond the largest double the text reads as NaN.)
            if (!(m > magnitude))
                return {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
            return {-m, m};
        }
        case Panel::Baseline::unit:
            return {0.0, 1.0};
        case Panel::Baseline::automatic:
            break;
    }
    if (none) return {0.0, 1.0};
    if (lo >= 0.0 && lo <= 0.25 * hi) lo = 0.0;
    if (hi <= 0.0 && hi >= 0.25 * lo) hi = 0.0;
    std::tie(lo, hi) = drawable(lo, hi);
    const long double margin = (static_cast<long double>(hi) - lo) * 0.05L;
    // (No further than the largest double, where the values reach near it.)
    const auto stored = [](long double v) {
        constexpr long double largest = std::numeric_limits<double>::max();
        return static_cast<double>(std::clamp(v, -largest, largest));
    };
    return drawable(stored(lo - margin), stored(hi + margin));
}

// The part of the segment a-b inside the rectangle (Liang-Barsky); an end
// already inside is kept exactly, so consecutive segments join.
bool clip(long double& x0, long double& y0, long double& x1, long double& y1, const Rect& r) {
    const long double dx = x1 - x0, dy = y1 - y0;
    long double t0 = 0.0L, t1 = 1.0L;
    // Keeps the part where p t <= q.
    const auto edge = [&](long double p, long double q) {
        if (p == 0.0L) return q >= 0.0L;
        const long double t = q / p;
        if (p < 0.0L) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, x0 - r.left) || !edge(dx, r.right - x0) || !edge(-dy, y0 - r.top) ||
        !edge(dy, r.bottom - y0))
        return false;
    const long double sx = x0, sy = y0;
    if (t1 < 1.0L) {
        x1 = sx + t1 * dx;
        y1 = sy + t1 * dy;
    }
    if (t0 > 0.0L) {
        x0 = sx + t0 * dx;
        y0 = sy + t0 * dy;
    }
    // Rounding must not take a cut end outside the frame.
    x0 = std::clamp<long double>(x0, r.left, r.right);
    x1 = std::clamp<long double>(x1, r.left, r.right);
    y0 = std::clamp<long double>(y0, r.top, r.bottom);
    y1 = std::clamp<long double>(y1, r.top, r.bottom);
    return true;
}

// Of consecutive points within one column half a device unit wide, a
// display shows little more than the first, the lowest, the highest and the
// last: keeping only those, in their order, keeps the curve's reach in every
// column and bounds the work of painting a curve of many points by the
// width of the area (a 4000-point curve took six times as long to paint as
// a 500-point one).
std::vector<std::pair<double, double>> thinned(const std::vector<std::pair<double, double>>& p) {
    std::vector<std::pair<double, double>> out;
    const auto column = [&](std::size_t i) { return std::floor(p[i].first * 2.0); };
    for (std::size_t i = 0; i < p.size();) {
        std::size_t last = i, lowest = i, highest = i;
        while (last + 1 < p.size() && column(last + 1) == column(i)) {
            ++last;
            if (p[last].second > p[lowest].second) lowest = last;  // y grows downwards
            if (p[last].second < p[highest].second) highest = last;
        }
        std::size_t keep[] = {i, std::min(lowest, highest), std::max(lowest, highest), last};
        for (std::size_t k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1]) out.push_back(p[keep[k]]);
        i = last + 1;
    }
    return out;
}

void add_curve(Scene& scene, const Series& s, const Map& mx, const Map& my, const Rect& area,
               double width) {
    Polyline line{{}, s.colour, width};
    const auto finish = [&] {
        if (line.points.size() >= 2) scene.lines.push_back({thinned(line.points), s.colour, width});
        line.points.clear();
    };
    const std::size_t n = std::min(s.x.size(), s.y.size());
    for (std::size_t i = 1; i < n; ++i) {
        if (!std::isfinite(s.x[i - 1]) || !std::isfinite(s.y[i - 1]) || !std::isfinite(s.x[i]) ||
            !std::isfinite(s.y[i])) {
            finish();
            continue;
        }
        long double x0 = mx(s.x[i - 1]), y0 = my(s.y[i - 1]), x1 = mx(s.x[i]), y1 = my(s.y[i]);
        if (!clip(x0, y0, x1, y1, area)) {
            finish();
            continue;
        }
        const std::pair<double, double> a{static_cast<double>(x0), static_cast<double>(y0)};
        const std::pair<double, double> b{static_cast<double>(x1), static_cast<double>(y1)};
        if (line.points.empty() || line.points.back() != a) {
            finish();
            line.points.push_back(a);
        }
        line.points.push_back(b);
    }
    finish();
}

// The part of a polygon inside the rectangle (Sutherland-Hodgman, edge by
// edge); empty where none is.
std::vector<std::pair<double, double>> clipped_polygon(std::vector<std::pair<double, double>> p,
                                                       const Rect& r) {
    using Point = std::pair<double, double>;
    // Each edge as: is a point inside, and where a segment crosses it.
    const auto cut = [&](const auto& inside, const auto& cross) {
        std::vector<Point> out;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const Point& a = p[(i + p.size() - 1) % p.size()];
            const Point& b = p[i];
            if (inside(b)) {
                if (!inside(a)) out.push_back(cross(a, b));
                out.push_back(b);
            } else if (inside(a)) {
                out.push_back(cross(a, b));
            }
        }
        p = std::move(out);
    };
    const auto at_x = [](double x) {
        return [x](const Point& a, const Point& b) {
            return Point{x, a.second + (x - a.first) / (b.first - a.first) * (b.second - a.second)};
        };
    };
    const auto at_y = [](double y) {
        return [y](const Point& a, const Point& b) {
            return Point{a.first + (y - a.second) / (b.second - a.second) * (b.first - a.first), y};
        };
    };
    cut([&](const Point& q) { return q.first >= r.left; }, at_x(r.left));
    cut([&](const Point& q) { return q.first <= r.right; }, at_x(r.right));
    cut([&](const Point& q) { return q.second >= r.top; }, at_y(r.top));
    cut([&](const Point& q) { return q.second <= r.bottom; }, at_y(r.bottom));
    return p.size() >= 3 ? p : std::vector<Point>();
}

void add_fill(Scene& scene, std::vector<std::pair<double, double>> polygon, canvas::Colour colour,
              double opacity, const Rect& area) {
    polygon = clipped_polygon(std::move(polygon), area);
    if (!polygon.empty()) scene.fills.push_back({std::move(polygon), colour, opacity});
}

// A device coordinate far outside the area, where a value is, kept finite to be clipped.
double device(const Map& m, double v) {
    constexpr long double far = 1e7L;
    return static_cast<double>(std::clamp(m(v), -far, far));
}

// A band as one polygon for each run of points where both its edges are
// defined: along the upper edge and back along the lower.
void add_band(Scene& scene, const Band& band, const Map& mx, const Map& my, const Rect& area) {
    const std::size_t n = std::min({band.x.size(), band.lower.size(), band.upper.size()});
    const auto defined = [&](std::size_t i) {
        return std::isfinite(band.x[i]) && std::isfinite(band.lower[i]) &&
               std::isfinite(band.upper[i]);
    };
    for (std::size_t i = 0; i < n;) {
        if (!defined(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && defined(end))
            ++end;
        if (end - i >= 2) {
            std::vector<std::pair<double, double>> polygon;
            for (std::size_t k = i; k < end; ++k)
                polygon.push_back({device(mx, band.x[k]), device(my, band.upper[k])});
            for (std::size_t k = end; k-- > i;)
                polygon.push_back({device(mx, band.x[k]), device(my, band.lower[k])});
            add_fill(scene, std::move(polygon), band.colour, band.opacity, area);
        }
        i = end;
    }
}

// The area a series' points enclose, where it is to be filled.
void add_series_fill(Scene& scene, const Series& s, const Map& mx, const Map& my,
                     const Rect& area) {
    if (!s.fill) return;
    std::vector<std::pair<double, double>> polygon;
    for (std::size_t i = 0; i < std::min(s.x.size(), s.y.size()); ++i)
        if (std::isfinite(s.x[i]) && std::isfinite(s.y[i]))
            polygon.push_back({device(mx, s.x[i]), device(my, s.y[i])});
    add_fill(scene, std::move(polygon), s.colour, *s.fill, area);
}

// The map's cells, each run of one colour along a row one rectangle.
void add_cells(Scene& scene, const CellMap& map, const Map& mx, const Map& my, const Rect& area) {
    const std::size_t columns = map.x_edges.size() < 2 ? 0 : map.x_edges.size() - 1;
    for (std::size_t r = 0; r + 1 < map.y_edges.size() && r < map.cells.size(); ++r) {
        const std::vector<canvas::Colour>& row = map.cells[r];
        const double top = device(my, map.y_edges[r + 1]), bottom = device(my, map.y_edges[r]);
        for (std::size_t c = 0; c < std::min(columns, row.size());) {
            std::size_t end = c + 1;
            while (end < std::min(columns, row.size()) && row[end] == row[c])
                ++end;
            const double left = device(mx, map.x_edges[c]), right = device(mx, map.x_edges[end]);
            add_fill(scene, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, row[c],
                     1.0, area);
            c = end;
        }
    }
}

void add_segment(Scene& scene, double x0, double y0, double x1, double y1, canvas::Colour colour,
                 double width) {
    scene.lines.push_back({{{x0, y0}, {x1, y1}}, colour, width});
}

Text text_at(double x, double y, std::string text, Text::Anchor anchor, double size,
             canvas::Colour colour = canvas::kBlack) {
    Text t;
    t.x = x;
    t.y = y;
    t.text = std::move(text);
    t.anchor = anchor;
    t.size = size;
    t.colour = colour;
    return t;
}

// Whether labels at the ticks, `extent` each along an axis mapped by m,
// keep at least `gap` apart.
template <class Extent>
bool labels_fit(const std::vector<Tick>& t, const Map& m, double gap, const Extent& extent) {
    for (std::size_t i = 1; i < t.size(); ++i) {
        const double distance = std::fabs(static_cast<double>(m(t[i].value) - m(t[i - 1].value)));
        if (distance < (extent(t[i - 1].label) + extent(t[i].label)) / 2 + gap) return false;
    }
    return true;
}

// Ticks for an axis `length` long whose labels, `extent` each along the
// axis, keep at least `gap` apart: the most that fit.
template <class Extent>
std::vector<Tick> fitting_ticks(double lo, double hi, double length, int most, double gap,
                                const Extent& extent, bool logarithmic = false) {
    const Map m = map_between(lo, hi, 0.0, length);
    for (; most >= 1; --most) {
        std::vector<Tick> t = logarithmic ? log_ticks(lo, hi, most) : ticks(lo, hi, most);
        if (labels_fit(t, m, gap, extent)) return t;
    }
    return {};
}

// Ticks for [-m, m] (m > 0) that stand on both sides of 0, so that a sign
// can be read off the axis: the most 1-2-5 steps that fit; else -v, 0 and
// v at a v of one significant digit; else, where the axis is too short for
// three labels, its two ends alone (m has two significant digits), which
// need only keep a little apart: the layout gives a panel a label's line where it
// can. None in a panel shorter still, where 0 alone would hide the sign.
template <class Extent>
std::vector<Tick> symmetric_ticks(double m, double length, int most, double gap,
                                  const Extent& extent) {
    const Map map = map_between(-m, m, 0.0, length);
    const auto both_sides = [](const std::vector<Tick>& t) {
        return !t.empty() && t.front().value < 0.0 && t.back().value > 0.0;
    };
    for (; most >= 1; --most) {
        std::vector<Tick> t = ticks(-m, m, most);
        if (both_sides(t) && labels_fit(t, map, gap, extent)) return t;
    }
    // -v and v for the nearest v = n x 10^j at or below m, none if none (a
    // text beyond the largest double reads as NaN).
    const auto at_or_below = [m](long double n, int j) {
        for (auto digits = static_cast<std::int64_t>(n); digits > 0; --digits) {
            std::vector<Tick> t = labelled({-digits, digits}, j, m);
            if (t[1].value <= m && t[1].value > 0.0) return t;
        }
        return std::vector<Tick>{};
    };
    const int k = static_cast<int>(std::floor(std::log10(m)));
    const long double scale = std::pow(10.0L, k);
    if (const std::vector<Tick> v = at_or_below(std::clamp(std::floor(m / scale), 1.0L, 9.0L), k);
        !v.empty()) {
        const std::vector<Tick> three = {v[0], Tick{0.0, "0"}, v[1]};
        if (labels_fit(three, map, gap, extent)) return three;
    }
    std::vector<Tick> ends =
        at_or_below(std::clamp(std::round(m * 10 / scale), 10.0L, 100.0L), k - 1);
    if (!labels_fit(ends, map, gap / 2, extent)) return {};
    return ends;
}

struct LegendItem {
    std::string name;
    canvas::Colour colour;
};

// The code point that starts at text[i] and its length in bytes; none and
// one byte where no well-formed UTF-8 sequence starts there (an overlong
// form, a surrogate, a cut sequence).
std::pair<std::optional<char32_t>, std::size_t> code_point_at(std::string_view text,
                                                              std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size()) return {std::nullopt, 1};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {std::nullopt, 1};
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {std::nullopt, 1};
    return {c, length};
}

}  // namespace

std::string printable(std::string_view text) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = code_point_at(text, i);
        if (c == U'\t' || c == U'\n' || c == U'\r')
            out += ' ';
        else if (!c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || *c == 0xFFFE || *c == 0xFFFF)
            out += replacement;
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::vector<Tick> ticks(double lo, double hi, int most) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || most < 1) return {};
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) return {};
    const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
    // Ticks a few units in the last place apart would round onto each other.
    // (At the largest double, the unit below it: there is none above.)
    const double above = std::nextafter(magnitude, kInfinity);
    const long double finest =
        4.0L *
        (std::isfinite(above) ? above - magnitude : magnitude - std::nextafter(magnitude, 0.0));
    const long double range = static_cast<long double>(hi) - lo;
    int k = static_cast<int>(std::floor(std::log10(range / std::max(most - 1, 1)))) - 1;
    for (; k < 400; ++k) {
        for (const int mantissa : {1, 2, 5}) {
            const long double step = mantissa * std::pow(10.0L, k);
            if (step < finest) continue;
            // One more on each side, in case the quotient rounded past an
            // end that is itself a tick; the range check below settles it.
            const long double first = std::ceil(lo / step) - 1, last = std::floor(hi / step) + 1;
            if (last - first - 1 > most) continue;
            std::vector<std::int64_t> digits;
            for (long double n = first; n <= last; ++n)
                digits.push_back(static_cast<std::int64_t>(n) * mantissa);
            std::vector<Tick> result;
            for (Tick& t : labelled(digits, k, magnitude))
                if (t.value >= lo && t.value <= hi) result.push_back(std::move(t));
            if (result.size() > static_cast<std::size_t>(most)) continue;
            return result;
        }
    }
    return {};
}

namespace {

// An exponent in superscript digits: "³", "⁻¹²".
std::string superscript(int k) {
    static const char* const digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string text = k < 0 ? "⁻" : "";
    for (const char d : std::to_string(k < 0 ? -static_cast<long long>(k) : k))
        text += digits[d - '0'];
    return text;
}

}  // namespace

std::vector<Tick> log_ticks(double lo, double hi, int most) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || most < 1) return {};
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) return {};
    const double ln10 = std::log(10.0);
    const int first = static_cast<int>(std::floor(lo / ln10)) - 1;
    const int last = static_cast<int>(std::ceil(hi / ln10)) + 1;
    // The value m x 10^k at its logarithm, labelled as papers label a log
    // axis: a power of ten as 10 with a superscript exponent, which stays
    // text in every format; 2 and 5 as plain numbers near 1, else as
    // 2·10ᵏ.
    const auto tick = [](int mantissa, int k) {
        const double value = std::log(read_number(exponent_text(mantissa, k)));
        if (mantissa != 1 && k >= -3 && k <= 3) return Tick{value, fixed_text(mantissa, k)};
        const std::string power = "10" + superscript(k);
        return Tick{value, mantissa == 1 ? power : std::to_string(mantissa) + "·" + power};
    };
    const auto within = [&](std::vector<Tick>& result, const Tick& t) {
        if (t.value >= lo && t.value <= hi && std::isfinite(t.value)) result.push_back(t);
    };
    // 1, 2 and 5 in each decade; then 1 in every decade, every 2, 5, 10, ...
    std::vector<Tick> dense;
    for (int k = first; k <= last; ++k)
        for (const int mantissa : {1, 2, 5})
            within(dense, tick(mantissa, k));
    if (dense.size() >= 3 && dense.size() <= static_cast<std::size_t>(most)) {
        // Fewer than three decades' worth: 2 and 5 read best beside the powers.
        std::vector<Tick> powers;
        for (const Tick& t : dense)
            if (t.label.front() == '1') powers.push_back(t);
        if (powers.size() < 4) return dense;
        return powers;
    }
    if (dense.size() < 3) {
        // About a decade or less: steps of the values themselves, where they
        // give more ticks than 1, 2 and 5 do.
        // (The ends widened by a rounding's worth: exp(ln v) need not be v.)
        std::vector<Tick> linear =
            ticks(std::exp(lo) * (1 - 1e-12), std::exp(hi) * (1 + 1e-12), most);
        std::vector<Tick> result;
        for (Tick& t : linear)
            if (t.value > 0.0) within(result, {std::log(t.value), std::move(t.label)});
        if (result.size() >= dense.size() || dense.size() > static_cast<std::size_t>(most))
            return result;
        return dense;
    }
    for (long long every = 1; every <= 1000; every *= 10)
        for (const long long factor : {1LL, 2LL, 5LL}) {
            const long long step = every * factor;
            std::vector<Tick> result;
            for (int k = first; k <= last; ++k)
                if (k % step == 0) within(result, tick(1, k));
            if (result.size() <= static_cast<std::size_t>(most)) return result;
        }
    return {};
}

namespace {

// Lines of words, each at most `room` wide where a word allows.
std::vector<std::string> wrapped(const std::string& text, double size, double room,
                                 const TextWidth& measure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!lines.empty() && measure(lines.back() + " " + word, size) <= room)
            lines.back() += " " + word;
        else if (!word.empty())
            lines.push_back(word);
        start = end + 1;
    }
    return lines;
}

// The size at which the widest of the texts is no wider than `room`: at
// most `size`.
double fitting_size(const std::vector<std::string>& texts, double size, double room,
                    const TextWidth& measure) {
    double widest = 0.0;
    for (const std::string& t : texts)
        widest = std::max(widest, measure(t, size));
    return widest > room ? size * room / widest : size;
}

// The figure laid out with texts of `base` size; none where `strict` and
// the panels or the legend do not have the room they need at that size.
std::optional<Scene> lay_out_at(const Figure& figure, double width, double height,
                                const TextWidth& measure, double base, bool strict) {
    Scene scene;
    scene.width = width;
    scene.height = height;
    const double label_size = base, axis_size = 1.1 * base, title_size = 1.2 * base;
    const double margin = 0.6 * base;
    const double frame_width = std::max(1.0, base / 10.0);
    // Lines that a print at full size and a greyscale copy still show.
    const double curve_width = std::max(1.5, base / 5.0);

    const auto [x_lo, x_hi] = drawable(figure.x_lo, figure.x_hi);
    std::vector<Panel> empty(1);
    const std::vector<Panel>& panels = figure.panels.empty() ? empty : figure.panels;

    // From the top: the title in lines that fill the width, then the legend.
    double y = margin;
    if (const std::string title = printable(figure.title); !title.empty()) {
        const double room = width - 2 * margin;
        const std::vector<std::string> lines = wrapped(title, title_size, room, measure);
        const double size = fitting_size(lines, title_size, room, measure);
        for (const std::string& line : lines) {
            scene.texts.push_back(text_at(margin, y + 0.95 * size, line, Text::Anchor::left, size));
            y += 1.25 * size;
        }
    }
    // Each curve once, though it may stand in several panels.
    std::vector<LegendItem> legend;
    for (const Panel& p : panels)
        for (const Series& s : p.series) {
            std::string name = printable(s.legend_name.empty() ? s.name : s.legend_name);
            const bool known = std::any_of(legend.begin(), legend.end(), [&](auto& i) {
                return i.name == name && i.colour == s.colour;
            });
            if (!known && !name.empty()) legend.push_back({std::move(name), s.colour});
        }
    const double sample = 1.6 * label_size, spacing = 1.2 * label_size,
                 row_height = 1.3 * label_size;
    {
        // Rows that fill the width, each flush right.
        std::vector<std::vector<std::pair<const LegendItem*, double>>> rows;
        double row_width = 0.0;
        const double room = width - 2 * margin;
        for (const LegendItem& item : legend) {
            const double w = sample + 0.4 * label_size + measure(item.name, label_size);
            if (strict && w > room) return std::nullopt;
            if (rows.empty() || row_width + spacing + w > room) {
                rows.emplace_back();
                row_width = -spacing;
            }
            rows.back().push_back({&item, w});
            row_width += spacing + w;
        }
        for (const auto& row : rows) {
            double total = -spacing;
            for (const auto& [item, w] : row)
                total += spacing + w;
            double x = std::max(margin, width - margin - total);
            const double baseline = y + 0.95 * label_size;
            for (const auto& [item, w] : row) {
                const double mid = baseline - 0.3 * label_size;
                add_segment(scene, x, mid, x + sample, mid, item->colour, curve_width);
                scene.texts.push_back(text_at(x + sample + 0.4 * label_size, baseline, item->name,
                                              Text::Anchor::left, label_size, item->colour));
                x += w + spacing;
            }
            y += row_height;
        }
    }
    // Each panel's title stands above it, in the gap to the one before, and
    // beside the y labels, which stand left of the panel.
    const double title_line = 1.5 * label_size;
    const double panels_top = y + title_line;

    // From the bottom: the note, the x title, the x labels, the rug.
    const double note_size = label_size;
    const std::vector<std::string> note_lines =
        wrapped(printable(figure.note), note_size, width - 2 * margin, measure);
    const double note_top =
        height - margin - 1.25 * note_size * static_cast<double>(note_lines.size());
    const double x_title_top = note_top - 1.25 * axis_size;
    const double x_labels_top = x_title_top - 0.2 * base - 1.2 * label_size;
    const bool has_rug = !figure.rug.empty();
    const double rug_height = 0.7 * base;
    const double rug_bottom = x_labels_top - 0.3 * base;
    const double panels_bottom =
        has_rug ? rug_bottom - rug_height - 0.25 * base : x_labels_top - 0.4 * base;

    // The panels stacked, the first twice as tall as each other. Each is a
    // little more than a label's line tall, so that a symmetric one holds a
    // label at either end: where the area is short, the first gives up its
    // extra share; short of that, a smaller size of text is tried, and at
    // the smallest the panels close up to a label's line apart.
    const std::size_t count = panels.size();
    const double least = 1.3 * label_size, span = panels_bottom - panels_top;
    const double stacked = static_cast<double>(count), gaps = stacked - 1.0;
    double panel_gap = title_line, extra = 1.0;
    const auto height_of_each = [&] { return (span - panel_gap * gaps) / (stacked + extra); };
    if (height_of_each() < least) {
        if (strict && (span - panel_gap * gaps) / stacked < least) return std::nullopt;
        extra = std::max(0.0, (span - panel_gap * gaps) / least - stacked);
        if (extra == 0.0 && count > 1)
            panel_gap = std::max(label_size, (span - stacked * least) / gaps);
    }
    if (!(height_of_each() > 0.0)) return std::nullopt;
    const double each = height_of_each();
    std::vector<Rect> areas(count);
    double top = panels_top;
    for (std::size_t i = 0; i < count; ++i) {
        const double h = i == 0 ? each * (1.0 + extra) : each;
        areas[i].top = top;
        areas[i].bottom = top + h;
        top += h + panel_gap;
    }

    // Each panel's y ticks, as many as fit one above another.
    std::vector<std::pair<double, double>> ranges(count);
    std::vector<std::vector<Tick>> y_ticks(count);
    double widest = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        ranges[i] = value_range(panels[i], x_lo, x_hi);
        const double h = areas[i].height();
        const int most = std::clamp(static_cast<int>(h / (1.8 * label_size)), 1, 8);
        const auto extent = [&](const std::string&) { return label_size; };
        y_ticks[i] = panels[i].baseline == Panel::Baseline::symmetric
                         ? symmetric_ticks(ranges[i].second, h, most, 0.5 * label_size, extent)
                         : fitting_ticks(ranges[i].first, ranges[i].second, h, most,
                                         0.5 * label_size, extent, panels[i].log_y);
        for (const Tick& t : y_ticks[i])
            widest = std::max(widest, measure(t.label, label_size));
    }
    const double left = margin + widest + 0.5 * label_size;

    // The x ticks, as many as fit side by side. The right margin leaves room
    // for half a short label, the same whatever the ticks, so that the area
    // stays where it is as the view pans.
    const double right = width - margin - label_size;
    if (!(right - left > 1.0)) return std::nullopt;
    const auto x_extent = [&](const std::string& s) { return measure(s, label_size); };
    const int most_x = std::clamp(static_cast<int>((right - left) / (4.0 * label_size)), 2, 12);
    const std::vector<Tick> x_ticks =
        fitting_ticks(x_lo, x_hi, right - left, most_x, label_size, x_extent, figure.log_x);
    for (Rect& a : areas) {
        a.left = left;
        a.right = right;
    }
    const Map mx = map_between(x_lo, x_hi, left, right);

    for (std::size_t i = 0; i < count; ++i) {
        const Rect& a = areas[i];
        const Map my = map_between(ranges[i].first, ranges[i].second, a.bottom, a.top);
        scene.panels.push_back(
            {a.left, a.top, a.right, a.bottom, x_lo, x_hi, ranges[i].first, ranges[i].second});
        // The grid under everything else.
        for (const Tick& t : x_ticks) {
            const double x = static_cast<double>(mx(t.value));
            add_segment(scene, x, a.top, x, a.bottom, kGrid, 1.0);
        }
        for (const Tick& t : y_ticks[i]) {
            const double ty = static_cast<double>(my(t.value));
            add_segment(scene, a.left, ty, a.right, ty, kGrid, 1.0);
            scene.texts.push_back(text_at(a.left - 0.5 * label_size, ty + 0.35 * label_size,
                                          t.label, Text::Anchor::right, label_size));
        }
        if (ranges[i].first < 0.0 && ranges[i].second > 0.0) {
            const double zero = static_cast<double>(my(0.0));
            add_segment(scene, a.left, zero, a.right, zero, kZero, frame_width);
        }
        if (panels[i].map) add_cells(scene, *panels[i].map, mx, my, a);
        for (const Band& b : panels[i].bands)
            add_band(scene, b, mx, my, a);
        for (const Series& s : panels[i].series)
            add_series_fill(scene, s, mx, my, a);
        for (const Series& s : panels[i].series)
            add_curve(scene, s, mx, my, a, curve_width);
        scene.lines.push_back({{{a.left, a.top},
                                {a.right, a.top},
                                {a.right, a.bottom},
                                {a.left, a.bottom},
                                {a.left, a.top}},
                               kFrame,
                               frame_width});
        if (const std::string y_title = printable(panels[i].y_title); !y_title.empty()) {
            const double size =
                fitting_size({y_title}, label_size, width - margin - a.left, measure);
            scene.texts.push_back(
                text_at(a.left, a.top - 0.3 * label_size, y_title, Text::Anchor::left, size));
        }
    }

    // The spread as a bar of its length in the first panel's top left.
    if (figure.spread && *figure.spread > 0.0 && std::isfinite(*figure.spread)) {
        const Rect& a = areas.front();
        const double pad = 0.6 * label_size;
        const long double length = static_cast<long double>(*figure.spread) * mx.scale;
        const double room_for_bar = a.width() - 2 * pad;
        const bool whole = length <= room_for_bar;
        const double bar = whole ? static_cast<double>(length) : room_for_bar;
        const double x0 = a.left + pad, x1 = x0 + bar, mid = a.top + pad + 0.5 * label_size;
        const double end = 0.4 * label_size;
        add_segment(scene, x0, mid, x1, mid, canvas::kBlack, frame_width * 1.5);
        add_segment(scene, x0, mid - end, x0, mid + end, canvas::kBlack, frame_width);
        if (whole) add_segment(scene, x1, mid - end, x1, mid + end, canvas::kBlack, frame_width);
        const std::string label = "σ = " + short_number(*figure.spread);
        const double beside = x1 + 0.5 * label_size;
        if (beside + measure(label, label_size) <= a.right - pad)
            scene.texts.push_back(
                text_at(beside, mid + 0.35 * label_size, label, Text::Anchor::left, label_size));
        else
            scene.texts.push_back(
                text_at(x0, mid + end + 1.1 * label_size, label, Text::Anchor::left, label_size));
    }

    // The rug, under the lowest panel.
    if (has_rug) {
        // An even selection by position in the list, which for sorted
        // samples keeps their quantiles; without copying a large set.
        const std::vector<double>& rug = figure.rug;
        const std::size_t n = rug.size(), drawn = std::min(n, kMostRugTicks);
        std::vector<double> shown;
        shown.reserve(drawn);
        for (std::size_t i = 0; i < drawn; ++i) {
            const double v = drawn == n ? rug[i] : rug[i * (n - 1) / (drawn - 1)];
            if (v >= x_lo && v <= x_hi) shown.push_back(v);
        }
        for (double v : shown) {
            const double x = static_cast<double>(mx(v));
            add_segment(scene, x, rug_bottom - rug_height, x, rug_bottom, kRug, 1.0);
        }
    }

    // The x labels: one left without room within the area is left out.
    for (const Tick& t : x_ticks) {
        const double x = static_cast<double>(mx(t.value));
        const double half = x_extent(t.label) / 2;
        if (x - half < 0.0 || x + half > width) continue;
        scene.texts.push_back(
            text_at(x, x_labels_top + 0.9 * label_size, t.label, Text::Anchor::centre, label_size));
    }
    if (const std::string x_title = printable(figure.x_title); !x_title.empty()) {
        // Smaller where it is long, never cut.
        const double size = fitting_size({x_title}, axis_size, width - 2 * margin, measure);
        const double centre = std::clamp((left + right) / 2, margin + measure(x_title, size) / 2,
                                         width - margin - measure(x_title, size) / 2);
        scene.texts.push_back(
            text_at(centre, x_title_top + 0.95 * axis_size, x_title, Text::Anchor::centre, size));
    }
    double note_y = note_top;
    for (const std::string& line : note_lines) {
        const double size = fitting_size({line}, note_size, width - 2 * margin, measure);
        scene.texts.push_back(
            text_at(margin, note_y + 0.95 * size, line, Text::Anchor::left, size));
        note_y += 1.25 * note_size;
    }
    return scene;
}

}  // namespace

Scene lay_out(const Figure& figure, double width, double height, const TextWidth& text_width) {
    Scene nothing;
    nothing.width = width;
    nothing.height = height;
    // Where the area is too small for the axes, nothing is drawn.
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height))
        return nothing;
    const TextWidth measure = [&](const std::string& text, double size) {
        if (text_width) return text_width(text, size);
        // Without the painter's measure, an average advance per character.
        const auto characters =
            std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
        return 0.6 * size * static_cast<double>(characters);
    };
    // Texts follow the area, so the figure reads in a small window, on a
    // large screen and on a page: 8 points at a paper's column, 480 x 320.
    // Where the panels and the legend need more room than that leaves,
    // the texts shrink until they fit, down to the smallest a magnifier reads.
    constexpr double smallest = 2.0, step = 0.92;
    double base = std::clamp(std::min(height / 40.0, width / 60.0), 8.0, 14.0);
    for (; base * step >= smallest; base *= step)
        if (std::optional<Scene> scene = lay_out_at(figure, width, height, measure, base, true))
            return *std::move(scene);
    return lay_out_at(figure, width, height, measure, base, false).value_or(nothing);
}

}  // namespace figure
