#include "numerics/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "numerics/parallel.h"
#include "numerics/testing.h"

namespace numerics {

namespace {

std::uint64_t half_of_physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return UINT64_MAX;  // unknown: no limit of our own
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 2;
}

std::uint64_t budget = half_of_physical_memory();

}  // namespace

void require_memory(std::uint64_t count, std::uint64_t element_size) {
    if (element_size != 0 && count > budget / element_size) throw std::bad_alloc();
}

void advise_huge_pages(const void* data, std::uint64_t bytes) {
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (start + bytes) & ~(huge - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint
}

void populate_pages(void* data, std::uint64_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGE_SIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
    if (last <= first) return;
    constexpr std::int64_t grain = std::int64_t{2} << 20;
    for_each_share(static_cast<std::int64_t>(last - first), grain,
                   [first](std::int64_t begin, std::int64_t end) {
                       madvise(reinterpret_cast<void*>(first + begin),
                               static_cast<std::size_t>(end - begin), MADV_POPULATE_WRITE);
                   });
}

void release_pages(void* data, std::uint64_t bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGE_SIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void set_memory_budget(std::uint64_t bytes) {
    budget = bytes == 0 ? half_of_physical_memory() : bytes;
}

}  // namespace numerics
