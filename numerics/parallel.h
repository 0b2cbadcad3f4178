// Work split over the cores. The caller takes the first share itself; the
// program's worker threads, started at the first call that needs them and
// kept for the life of the program, take the others.
#pragma once

#include <cstdint>

namespace numerics {

// for_each_share without its type: share(work, begin, end) runs one share.
using ShareFn = void (*)(const void* work, std::int64_t begin, std::int64_t end);
void run_shares(std::int64_t count, std::int64_t grain, ShareFn share, const void* work);

// Runs work(begin, end) over [0, count) in one share per core; shares start
// at multiples of grain, so no two threads ever touch the same grain. Returns
// once every share has ended; where shares threw, the exception of the first
// of them (in the order of the shares) is thrown on. A worker thread that
// cannot be started ends the call with its std::system_error before any share
// runs. A call made while another is under way (from a share, or from a
// second thread) runs all of its work on the calling thread.
template <class Work>
void for_each_share(std::int64_t count, std::int64_t grain, const Work& work) {
    run_shares(
        count, grain,
        [](const void* w, std::int64_t begin, std::int64_t end) {
            (*static_cast<const Work*>(w))(begin, end);
        },
        &work);
}

// How many worker threads the calls may use: one fewer than the cores, at most 63.
int worker_threads();

}  // namespace numerics
