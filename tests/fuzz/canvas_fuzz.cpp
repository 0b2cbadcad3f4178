// The picture with arbitrary 32-bit coordinates: moves, lines, fills and
// single pixels on a picture of any small size, a negative one included.
// While every coordinate stays near the picture the same operations are
// also done literally, step by step, and the pixels must agree; every real
// turned into a pixel must be its nearest integer, ties to even, saturated.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "canvas/picture.h"
#include "fuzz_input.h"
#include "support/pictures.h"

namespace {

using canvas::Colour;

// The operations taken literally, on a picture of their own.
struct Literal {
    int w, h;
    std::vector<Colour> px;
    long long pen_x = 0, pen_y = 0;
    Colour pen = 0;

    Literal(int width, int height)
        : w(width), h(height), px(static_cast<std::size_t>(w) * h, canvas::kWhite) {}

    void paint(long long x, long long y, Colour c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = c;
    }

    void line_to(long long x1, long long y1) {
        test_support::literal_line(px, w, h, pen_x, pen_y, x1, y1, pen);
    }

    void fill(long long l, long long t, long long r, long long b) {
        for (long long y = t; y < b; ++y)
            for (long long x = l; x < r; ++x)
                paint(x, y, canvas::kWhite);
    }
};

// Near the picture, or anywhere in the 32-bit range.
int coordinate(fuzz::Input& in) {
    return in.flag() ? static_cast<int>(in.in_range(-200, 200)) : in.take<std::int32_t>();
}

bool near(long long v) { return v >= -100'000 && v <= 100'000; }

// Rounded to the nearest integer with ties to even, saturated at the ends.
void check_pixel(long double v) {
    if (!std::isfinite(v)) return;  // refused by an assertion: no caller may pass one
    const int p = canvas::pixel(v);
    if (v >= INT_MAX) return fuzz::check(p == INT_MAX, "saturates above");
    if (v <= INT_MIN) return fuzz::check(p == INT_MIN, "saturates below");
    const long double gap = std::fabs(v - p);
    fuzz::check(gap <= 0.5L, "nearest integer");
    if (gap == 0.5L) fuzz::check(p % 2 == 0, "ties to even");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    canvas::Picture picture(in.integer(-4, 96), in.integer(-4, 96));
    Literal literal(picture.width(), picture.height());
    const Colour pen = 0xFF000000u | in.take<std::uint32_t>();
    picture.set_pen_colour(pen);
    literal.pen = pen;
    bool exact = true;  // the literal picture follows while coordinates stay near
    for (int op = 0; op < 64 && in.more(); ++op) {
        switch (in.take<std::uint8_t>() % 5) {
            case 0: {
                const int x = coordinate(in), y = coordinate(in);
                picture.move_to(x, y);
                literal.pen_x = x;
                literal.pen_y = y;
                break;
            }
            case 1: {
                const int x = coordinate(in), y = coordinate(in);
                picture.line_to(x, y);
                exact = exact && near(x) && near(y) && near(literal.pen_x) && near(literal.pen_y);
                if (exact) literal.line_to(x, y);
                literal.pen_x = x;
                literal.pen_y = y;
                break;
            }
            case 2: {
                const int l = coordinate(in), t = coordinate(in);
                const int r = coordinate(in), b = coordinate(in);
                picture.fill_rect(l, t, r, b);
                literal.fill(std::max(l, -1), std::max(t, -1), std::min(r, literal.w + 1),
                             std::min(b, literal.h + 1));
                break;
            }
            case 3: {
                const int x = coordinate(in), y = coordinate(in);
                const Colour c = 0xFF000000u | in.take<std::uint32_t>();
                picture.set_pixel(x, y, c);
                literal.paint(x, y, c);
                break;
            }
            default:
                check_pixel(in.any_double());
                // Fractions of 64-bit integers: ties and the ends of the range.
                check_pixel(std::ldexp(static_cast<long double>(in.take<std::int64_t>()),
                                       -static_cast<int>(in.in_range(0, 40))));
                break;
        }
        fuzz::check(picture.pen_x() == literal.pen_x && picture.pen_y() == literal.pen_y, "pen");
    }
    if (exact) {
        const Colour* bits = picture.bits();
        fuzz::check(std::vector<Colour>(bits, bits + literal.px.size()) == literal.px,
                    "pixels of the literal operations");
    }
    return 0;
}
