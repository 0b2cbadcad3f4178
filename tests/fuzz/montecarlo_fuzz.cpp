// The Monte Carlo page's entry points with arbitrary arguments, in any
// order: runs with any count, item and spread, derived plots and values of
// any type, column and spread, kernel sums over any number of columns, and
// the extended sample positions at any index or position, over the samples
// of the last run or over an empty store. A call may end with one of the
// three error texts; nothing else may happen. Where a search meets no
// equal position, the position it returns lies below x and the next one
// not below it.
//
// Ranges: pictures up to 200 x 120; counts up to 2 000 (and down to
// INT_MIN); spreads p / 532 with |p| < 4 096, or special.
#include <new>

#include "canvas/plot.h"
#include "fuzz_input.h"
#include "numerics/action_error.h"
#include "numerics/montecarlo.h"
#include "numerics/testing.h"

namespace {

// The last index at or below x, for a store with samples and a position
// well inside the range of 32-bit indices.
void check_search(double x) {
    if (montecarlo::sample_store().size() < 2 || !(std::fabs(x) < 1e6)) return;
    const int r = montecarlo::find_sample_index(x);
    const double here = montecarlo::sample_position(r);
    fuzz::check(here <= x, "the index found lies at or below x");
    if (here < x) fuzz::check(montecarlo::sample_position(r + 1) >= x, "the next one does not");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    numerics::set_memory_budget(fuzz::kMemoryBudget);
    canvas::Picture picture(in.integer(-2, 200), in.integer(-2, 120));
    montecarlo::reset();
    if (in.flag()) montecarlo::mc_set_target(picture);
    for (int op = 0; op < 8 && in.more(); ++op) {
        try {
            switch (in.take<std::uint8_t>() % 7) {
                case 0: {
                    const int count = in.integer(INT_MIN, 2'000);
                    const int item = in.integer(-2, 3);
                    montecarlo::run_monte_carlo(count, item, in.real(4'095));
                    break;
                }
                case 1: {
                    const int type = in.integer(-2, 6);
                    canvas::clear_plot(picture);
                    montecarlo::plot_derived(type, in.real(4'095));
                    break;
                }
                case 2: {
                    const int columns = in.integer(INT_MIN, 400);
                    montecarlo::kernel_sums(columns, in.real(4'095));
                    break;
                }
                case 3: {
                    const int type = in.integer(-2, 6);
                    const int g = in.integer(INT_MIN, INT_MAX);
                    montecarlo::derived_value(type, g, in.real(4'095));
                    break;
                }
                case 4:
                    montecarlo::sample_position(in.integer(INT_MIN, INT_MAX));
                    montecarlo::index_offset(in.any_double());
                    break;
                case 5: {
                    const double x = in.flag() ? in.any_double() : in.real(4'095);
                    montecarlo::find_sample_index(x);
                    check_search(x);
                    break;
                }
                default:
                    montecarlo::reset();  // an empty store, and a target or none
                    if (in.flag()) montecarlo::mc_set_target(picture);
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
