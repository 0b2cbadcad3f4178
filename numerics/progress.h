// How far a long computation of own samples has come (a map over many
// spreads, a bootstrap), read by the window's thread while it runs, and its
// way to stop it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

namespace numerics {

struct Progress {
    std::atomic<std::int64_t> done{0};   // steps finished
    std::atomic<std::int64_t> total{0};  // steps in all; 0 until known
    std::atomic<bool> cancelled{false};  // set to stop the computation
};

// Thrown by a computation once its progress is cancelled; nothing is kept.
class Cancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "the computation was cancelled"; }
};

// One step finished: counted, and Cancelled thrown if the computation is to
// stop. Without a progress (null), nothing.
inline void step_done(Progress* progress) {
    if (!progress) return;
    progress->done.fetch_add(1, std::memory_order_relaxed);
    if (progress->cancelled.load(std::memory_order_relaxed)) throw Cancelled();
}

}  // namespace numerics
