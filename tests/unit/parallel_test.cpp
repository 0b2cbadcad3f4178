// The work split over the cores: every index once, every exception carried
// back to the caller, and the worker threads kept from call to call.
#include "numerics/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "numerics/testing.h"

namespace {

std::atomic<int> threads_started{0};

// Takes the place of the plain std::thread start and counts each thread it is asked for.
std::thread counted_start(std::function<void()> run) {
    ++threads_started;
    return std::thread(std::move(run));
}

// Fails as std::thread's own constructor does when the system has no thread to give.
std::thread failed_start(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// Each test starts and ends with workers that std::thread starts anew.
class Parallel : public ::testing::Test {
  protected:
    void SetUp() override { numerics::restart_workers(nullptr); }
    // Without this a starter set by one test, such as failed_start, would still be in place for
    // the next.
    void TearDown() override { numerics::restart_workers(nullptr); }

    static bool has_workers() { return numerics::worker_threads() > 0; }
};

TEST_F(Parallel, EveryIndexOnceInSharesThatStartOnTheGrain) {
    // No index at all, fewer than one grain, and 533 = 66 * 8 + 5, whose last share ends off the
    // grain: only the beginnings must lie on it.
    for (const auto& [count, grain] : {std::pair{0, 1}, {1, 8}, {7, 8}, {533, 8}, {1001, 1}}) {
        // Counters rather than flags, so that an index run twice shows as 2; atomic, as shares run
        // at the same time.
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
        std::atomic<bool> misaligned{false};
        numerics::for_each_share(count, grain, [&](std::int64_t begin, std::int64_t end) {
            if (begin % grain != 0) misaligned = true;
            for (std::int64_t i = begin; i < end; ++i)
                ++hits[static_cast<std::size_t>(i)];
        });
        EXPECT_FALSE(misaligned) << "count " << count << ", grain " << grain;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(hits[i], 1) << "count " << count << ", grain " << grain << ", index " << i;
    }
}

// Whichever shares throw, every share has ended when the call returns, the
// first share's exception is the one thrown, and the next call works.
TEST_F(Parallel, TheFirstFailingShareEndsTheCall) {
    const std::int64_t count = 1000;
    const int shares = numerics::worker_threads() + 1;
    // Rounded up, so the last share may be shorter: 6 shares of 1000 indexes take 167 each, and
    // the last begins at 835 and holds 165.
    const std::int64_t share = (count + shares - 1) / shares;
    const struct {
        const char* name;
        bool first, last;  // which shares throw
    } cases[] = {{"the caller's share", true, false},
                 {"a worker's share", false, true},
                 {"both", true, true}};
    for (const auto& c : cases) {
        // Without workers the only share is the caller's, first and last at once, so there is no
        // worker's share to fail.
        if (!has_workers() && c.last && !c.first) continue;
        std::atomic<int> ended{0};
        try {
            numerics::for_each_share(count, 1, [&](std::int64_t begin, std::int64_t end) {
                // Counted before the throws below, so that a failing share counts too.
                ++ended;
                const bool first = begin == 0, last = end == count;
                if (c.first && first) throw std::runtime_error("share 0");
                if (c.last && last) throw std::runtime_error("share " + std::to_string(begin));
            });
            ADD_FAILURE() << c.name << ": nothing thrown";
        } catch (const std::runtime_error& e) {
            // If both throw, "share 0" must win even when the worker's share fails earlier in
            // time. With 4 shares, the last one alone gives "share 750".
            EXPECT_EQ(std::string(e.what()),
                      c.first ? "share 0" : "share " + std::to_string((shares - 1) * share))
                << c.name;
        }
        EXPECT_EQ(ended, shares) << c.name;
        // A sum over all indexes, 499500, shows that neither an exception nor a lost share is left
        // over from the failed call.
        std::atomic<std::int64_t> sum{0};
        numerics::for_each_share(count, 1, [&](std::int64_t begin, std::int64_t end) {
            for (std::int64_t i = begin; i < end; ++i)
                sum += i;
        });
        EXPECT_EQ(sum, count * (count - 1) / 2) << "after " << c.name;
    }
}

TEST_F(Parallel, WorkersAreStartedOnceAndKept) {
    if (!has_workers()) GTEST_SKIP() << "one core: every call runs on the caller";
    numerics::restart_workers(counted_start);
    // Set to 0 after the restart and before the first call, so that the count holds the threads
    // started for the 50 calls: one per worker, not one per worker and call.
    threads_started = 0;
    for (int call = 0; call < 50; ++call)
        numerics::for_each_share(100, 1, [](std::int64_t, std::int64_t) {});
    EXPECT_EQ(threads_started, numerics::worker_threads());
}

TEST_F(Parallel, AWorkerThatCannotStartFailsTheCallBeforeAnyShareRuns) {
    if (!has_workers()) GTEST_SKIP() << "one core: no worker to start";
    numerics::restart_workers(failed_start);
    std::atomic<int> ran{0};
    const auto work = [&](std::int64_t, std::int64_t) { ++ran; };
    try {
        numerics::for_each_share(100, 1, work);
        ADD_FAILURE() << "the call went on without its workers";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
    }
    // Not even the caller's own share has run, so a failed start leaves no work half done.
    EXPECT_EQ(ran, 0);
    // The failure does not last: with a starter that works, the same call runs one share on each
    // worker and one on the caller.
    numerics::restart_workers(nullptr);
    numerics::for_each_share(100, 1, work);
    EXPECT_EQ(ran, numerics::worker_threads() + 1);
}

// A share that splits its own work runs it where it is, without waiting
// for workers that are busy with the call it belongs to.
TEST_F(Parallel, ACallFromAShareRunsOnItsThread) {
    std::atomic<std::int64_t> inner{0};
    // The four outer indexes each add the lengths of their inner shares, 10 in total, so the sum
    // is 40 however either level is split. A nested call that waited for busy workers could hang
    // here instead of failing.
    numerics::for_each_share(4, 1, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i)
            numerics::for_each_share(10, 1,
                                     [&](std::int64_t b, std::int64_t e) { inner += e - b; });
    });
    EXPECT_EQ(inner, 40);
}

}  // namespace
