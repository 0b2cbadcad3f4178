#include "numerics/parallel.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "numerics/testing.h"

namespace numerics {

namespace {

std::thread start_thread(std::function<void()> run) { return std::thread(std::move(run)); }

// Code beside ours (Qt's text routines, here) may leave the upper halves of
// the AVX registers in use, and a thread inherits them from the one that
// starts it. Until they are cleared, every SSE instruction waits on them:
// the bins of a large store took almost three times as long. So each share
// of work clears them first.
void clear_upper_halves() {
#if defined(__x86_64__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        asm volatile("vzeroupper" ::
                         : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                           "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#endif
}

// Set on the worker threads, so that a share's own call runs where it is.
thread_local bool on_worker = false;

class Workers {
  public:
    ~Workers() { stop(); }

    void run(std::int64_t count, std::int64_t grain, ShareFn fn, const void* work);
    void restart(ThreadStarter start);

  private:
    // The call under way: share k covers [k * share, (k + 1) * share) within count.
    struct Call {
        ShareFn fn = nullptr;
        const void* work = nullptr;
        std::int64_t share = 0, count = 0;
    };

    void start_missing(std::size_t wanted);
    void serve(std::size_t index, std::uint64_t seen);
    void stop();

    std::mutex calls_;  // one call at a time
    std::mutex mutex_;  // everything below
    std::condition_variable wake_, finished_;
    std::vector<std::thread> threads_;
    ThreadStarter start_ = start_thread;
    Call call_;
    std::uint64_t round_ = 0;                   // calls handed out so far
    std::int64_t running_ = 0;                  // worker shares of this call not yet ended
    std::vector<std::exception_ptr> failures_;  // by share
    bool stopping_ = false;
};

void Workers::run(std::int64_t count, std::int64_t grain, ShareFn fn, const void* work) {
    if (count <= 0) return;
    clear_upper_halves();
    const std::int64_t cores = worker_threads() + 1;
    const std::int64_t grains = (count + grain - 1) / grain;
    const std::int64_t share = (grains + cores - 1) / cores * grain;
    const std::int64_t shares = (count + share - 1) / share;
    std::unique_lock call(calls_, std::try_to_lock);
    if (shares == 1 || on_worker || !call.owns_lock()) {
        fn(work, 0, count);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        start_missing(static_cast<std::size_t>(shares - 1));
        call_ = {fn, work, share, count};
        failures_.assign(static_cast<std::size_t>(shares), nullptr);
        running_ = shares - 1;
        ++round_;
    }
    wake_.notify_all();
    try {
        fn(work, 0, share);
    } catch (...) {
        failures_[0] = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
    for (const std::exception_ptr& failure : failures_)
        if (failure) std::rethrow_exception(failure);
}

// Room is made first, so a thread that has started always finds its place;
// a start that fails leaves the threads started before it in service.
void Workers::start_missing(std::size_t wanted) {
    threads_.reserve(wanted);
    while (threads_.size() < wanted) {
        const std::size_t index = threads_.size();
        threads_.push_back(start_([this, index, seen = round_] { serve(index, seen); }));
    }
}

// Worker `index` takes share index + 1 of every call that has one for it.
void Workers::serve(std::size_t index, std::uint64_t seen) {
    on_worker = true;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_) return;
        seen = round_;
        const Call c = call_;
        const std::int64_t begin = c.share * static_cast<std::int64_t>(index + 1);
        if (begin >= c.count) continue;
        lock.unlock();
        clear_upper_halves();
        std::exception_ptr failure;
        try {
            c.fn(c.work, begin, std::min(c.count, begin + c.share));
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failures_[index + 1] = failure;
        if (--running_ == 0) finished_.notify_all();
    }
}

void Workers::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    stopping_ = false;
}

void Workers::restart(ThreadStarter start) {
    std::lock_guard call(calls_);
    stop();
    start_ = start ? start : start_thread;
}

Workers workers;

}  // namespace

void run_shares(std::int64_t count, std::int64_t grain, ShareFn share, const void* work) {
    workers.run(count, grain, share, work);
}

// The cores this process may run on (taskset, a container's cpuset), which
// may be fewer than the machine's; all of them, up to a bound that only
// keeps the shares' bookkeeping small.
int worker_threads() {
    static const int n = [] {
        cpu_set_t allowed;
        const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                              ? CPU_COUNT(&allowed)
                              : static_cast<int>(std::thread::hardware_concurrency());
        return std::clamp(cores, 1, 64) - 1;
    }();
    return n;
}

void restart_workers(ThreadStarter start) { workers.restart(start); }

}  // namespace numerics
