// The Discrete page's entry points with arbitrary arguments, in any order:
// set-ups with any count, spread and distance on a picture of any small
// size, then the combs, the stop densities and single stop positions. A
// call may end with one of the three error texts; nothing else may happen.
//
// Ranges: pictures up to 200 x 120; stop counts up to 20 000 (and down to
// INT_MIN); spreads and distances p / 532 with |p| < 2^16, or special.
#include <new>

#include "canvas/plot.h"
#include "fuzz_input.h"
#include "numerics/action_error.h"
#include "numerics/discrete.h"
#include "numerics/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    numerics::set_memory_budget(fuzz::kMemoryBudget);
    canvas::Picture picture(in.integer(-2, 200), in.integer(-2, 120));
    discrete::reset();
    for (int op = 0; op < 8 && in.more(); ++op) {
        try {
            switch (in.take<std::uint8_t>() % 4) {
                case 0: {
                    const int count = in.integer(INT_MIN, 20'000);
                    const double spread = in.real(65'535);
                    const double distance = in.real(65'535);
                    discrete::discrete_setup(count, picture, spread, distance);
                    break;
                }
                case 1:
                    discrete::plot_comb(in.integer(-2, 3));
                    break;
                case 2: {
                    const int type = in.integer(-2, 4);
                    discrete::plot_stop_density(type, in.integer(-2, 5));
                    break;
                }
                default:
                    discrete::stop_position(in.integer(INT_MIN, INT_MAX));
                    break;
            }
        } catch (const numerics::ActionError& e) {
            fuzz::check_text(e);
        } catch (const std::bad_alloc&) {
            // beyond the memory budget: refused before anything was allocated
        }
    }
    return 0;
}
