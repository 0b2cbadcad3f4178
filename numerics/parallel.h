// Work split over the cores: the handler waits for every share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace numerics {

// Runs work(begin, end) over [0, count) in one share per core; shares start
// at multiples of grain, so no two threads ever touch the same grain.
template <class Work>
void for_each_share(std::int64_t count, std::int64_t grain, const Work& work) {
    const auto workers =
        static_cast<std::int64_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const std::int64_t grains = (count + grain - 1) / grain;
    const std::int64_t share = (grains + workers - 1) / workers * grain;
    if (share == 0) return;
    std::vector<std::thread> helpers;
    for (std::int64_t begin = share; begin < count; begin += share)
        helpers.emplace_back(
            [&work, begin, end = std::min(count, begin + share)] { work(begin, end); });
    work(0, std::min(count, share));
    for (std::thread& t : helpers)
        t.join();
}

}  // namespace numerics
