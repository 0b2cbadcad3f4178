// Hooks for the tests and the benchmarks, which the program never calls: each
// module back to its state at program start, a store or sums put in place of
// computed ones, and the memory budget and the worker threads replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "numerics/montecarlo.h"

namespace montecarlo {

// Back to the state at program start.
void reset();
// Puts a given store in place of the last run's, slot 0 included: a new
// sample set.
void replace_store(std::vector<TSample> slots);
// Puts given sums for spread sigma, the width and the store in place of the
// computed ones.
void replace_sums(std::vector<double> w, std::vector<double> uw, std::vector<double> uuw,
                  double sigma);
// How often the kernel sums have been computed since reset().
int kernel_sums_computed();

}  // namespace montecarlo

namespace discrete {

// Back to the state at program start.
void reset();

}  // namespace discrete

namespace continuous {

// Back to the state at program start.
void reset();

}  // namespace continuous

namespace numerics {

// Replaces the memory budget (numerics/memory.h); 0 restores half of the
// physical memory.
void set_memory_budget(std::uint64_t bytes);

// Starts a thread that runs `run`.
using ThreadStarter = std::thread (*)(std::function<void()> run);
// Ends the worker threads (numerics/parallel.h); later calls start theirs
// with `start`, or with std::thread for nullptr.
void restart_workers(ThreadStarter start);

}  // namespace numerics
