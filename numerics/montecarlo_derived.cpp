// The derived functions of the samples, from the kernel sums, and their
// drawing over the sample ticks.
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "canvas/plot.h"
#include "numerics/action_error.h"
#include "numerics/montecarlo.h"
#include "numerics/montecarlo_state.h"
#include "numerics/real.h"

namespace montecarlo {

namespace {

// Turns the stored kernel sums into one of five curves and paints it on the target picture.
// plot_derived checks its input, draws the ticks and has kernel_sums refill the sums when sums_fit
// finds them stale; only then does it ask derived_value, which just reads them, for a value per
// column. The values are scaled to the picture's height. For the density, the bar goes down before
// the curve.
void draw_spread_bar(canvas::Picture& image, double sigma) {
    canvas::set_colour(image, 1);
    const int yc = (mc_target.height() - 1) / 2;
    // At width 641 and sigma 0.1 the bar is 64 pixels long, from column 288 to 352.
    const int length = canvas::pixel(static_cast<long double>(mc_target.width() - 1) * sigma);
    const int xl = (mc_target.width() - 1) / 2 - length / 2;
    image.move_to(xl, yc);
    spread_marker(xl, yc);
    const int xr = xl + length;
    image.line_to(xr, yc);
    spread_marker(xr, yc);
    image.update();
}

}  // namespace

double derived_value(int type, int g, double sigma) {
    using numerics::divide;
    if (g < 0 || g >= static_cast<int>(sum_w.size())) throw numerics::ActionError::range_check();
    const long double s = sigma;
    const double F = divide(1, std::sqrt(2 * numerics::kPi) * (mc_count * s));
    const long double S0 = sum_w[g], S1 = sum_uw[g], S2 = sum_uuw[g];
    switch (type) {
        case 0:
            return F * S0;
        case 1:
            return divide(s * S1, S0);
        case 2: {
            // The sums measure distance in units of sigma, so s and s * s bring them back to
            // positions: s = 0.1, S0 = 2, S1 = 1, S2 = 3 give 0.015 - 0.05^2 = 0.0125.
            const long double spread = divide(s * s * S2, S0);
            const long double mean = divide(s * S1, S0);
            return spread - mean * mean;
        }
        case 3:
            return divide(F * S1, s);
        case 4:
            return divide((S2 - S0) * F, s * s);
        default:
            return 0.0;
    }
}

void plot_derived(int type, double sigma) {
    canvas::Picture* image = target();
    const bool drawable =
        mc_count >= 1 && image && type >= 0 && type <= 4 && numerics::drawable_length(sigma);
    if (!drawable) return;
    draw_sample_ticks();
    if (!sums_fit(sigma)) kernel_sums(mc_target.width(), sigma);

    const DerivedFunction& function = derived_functions[static_cast<std::size_t>(type)];
    canvas::Curve curve{function.curve_name, function.colour,
                        std::vector<canvas::CurvePoint>(mc_target.width())};
    double hi = 0, lo = 0;
    for (int g = 0; g < mc_target.width(); ++g) {
        canvas::CurvePoint& p = curve.points[g];
        p.x = static_cast<double>(numerics::divide(g, mc_target.width() - 1));
        p.value = derived_value(type, g, sigma);
        // Column 0 seeds both extremes, since starting from 0 would stretch the range of a curve
        // that is negative throughout.
        if (g == 0 || p.value > hi) hi = p.value;
        if (g == 0 || p.value < lo) lo = p.value;
    }
    // The density stands on zero; every other curve spans its own range.
    const double b = type == 0 ? 0.0 : lo;
    // For values from -2 to 6 the scale is 1/8, and zero lands a quarter of the way up.
    const double scale = numerics::divide(1, hi - static_cast<long double>(b));
    if (type == 0) draw_spread_bar(*image, sigma);

    // A value's height on the curve's scale is stored before it becomes a row.
    const auto rows = [&](double v) {
        return value_rows()(static_cast<double>((v - static_cast<long double>(b)) * scale));
    };
    canvas::draw_curve(*image, std::move(curve), position_columns(), rows);
    if (b < 0) {
        const int yz = rows(0.0);
        image->move_to(0, yz);
        canvas::set_colour(*image, 2);
        image->line_to(mc_target.width() - 1, yz);
    }
    image->update();
}

void spread_marker(int x, int y) {
    canvas::Picture* image = target();
    if (!image) return;
    image->line_to(x, y + 5);
    // Back to the bar first, or the upper stroke would start from the lower end.
    image->move_to(x, y);
    image->line_to(x, y - 5);
    image->move_to(x, y);
}

}  // namespace montecarlo
