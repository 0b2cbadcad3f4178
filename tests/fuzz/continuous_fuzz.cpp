// The Continuous page's entry points with arbitrary arguments, in any
// order: curves of any type and spread, the electron with any flags, on a
// picture of any small size or none; the sensed field, the normal
// distribution at any real. No call may fail or reach a pixel with a
// non-finite real.
//
// Ranges: pictures up to 600 x 300; spreads p / 532 with |p| < 2^16, or
// special; the field and the distribution at any double.
#include "canvas/plot.h"
#include "fuzz_input.h"
#include "numerics/continuous.h"
#include "numerics/normdist.h"
#include "numerics/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    canvas::Picture picture(in.integer(-2, 600), in.integer(-2, 300));
    continuous::reset();
    if (in.flag()) continuous::cont_set_target(picture);
    for (int op = 0; op < 8 && in.more(); ++op) {
        switch (in.take<std::uint8_t>() % 4) {
            case 0: {
                const int type = in.integer(-2, 10);
                continuous::plot_continuous(type, in.real(65'535));
                break;
            }
            case 1: {
                const bool exact = in.flag();
                continuous::plot_electron(exact, in.flag());
                break;
            }
            case 2:
                continuous::electron_sensed(continuous::electron_table(), in.any_double());
                break;
            default:
                normdist::normal_cdf(in.any_double());
                break;
        }
    }
    return 0;
}
