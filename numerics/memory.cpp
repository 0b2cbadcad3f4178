/*
 * Keeps one process-wide byte budget, tests requests against it, and passes page advice to the
 * kernel through madvise. The budget is set during static initialisation and has no lock, so it
 * must not be changed while another thread checks it. The page calls first shrink a block to the
 * whole pages inside it, leaving neighbouring data alone, and ignore madvise's result.
 */
#include "numerics/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>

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

std::uint64_t memory_budget() { return budget; }

void require_memory(std::uint64_t count, std::uint64_t element_size) {
    // Dividing avoids overflow in count * element_size: a budget of 100 with 8-byte elements
    // passes 12 and refuses 13. Nothing is deducted, so each request is judged alone.
    if (element_size != 0 && count > budget / element_size) throw std::bad_alloc();
}

namespace {

// The whole pages of `size` bytes that lie inside a block: [first, last).
std::pair<std::uintptr_t, std::uintptr_t> whole_pages(const void* data, std::uint64_t bytes,
                                                      std::uintptr_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The masks need a power-of-two size. With 4096, 10000 bytes at 5000 give [8192, 12288), but
    // 100 bytes there give last below first, so callers compare before subtracting.
    return {(start + size - 1) & ~(size - 1), (start + bytes) & ~(size - 1)};
}

std::uintptr_t page_size() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGE_SIZE)); }

}  // namespace

void advise_huge_pages(const void* data, std::uint64_t bytes) {
    const auto [first, last] = whole_pages(data, bytes, std::uintptr_t{2} << 20);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint
}

void populate_pages(void* data, std::uint64_t bytes) {
    const auto pages = whole_pages(data, bytes, page_size());
    const std::uintptr_t first = pages.first, last = pages.second;
    if (last <= first) return;
    constexpr std::int64_t grain = std::int64_t{2} << 20;
    for_each_share(static_cast<std::int64_t>(last - first), grain,
                   [first](std::int64_t begin, std::int64_t end) {
                       // madvise requires a page-aligned start, so begin must be a multiple of the
                       // page size.
                       madvise(reinterpret_cast<void*>(first + begin),
                               static_cast<std::size_t>(end - begin), MADV_POPULATE_WRITE);
                   });
}

void release_pages(void* data, std::uint64_t bytes) {
    const auto [first, last] = whole_pages(data, bytes, page_size());
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void set_memory_budget(std::uint64_t bytes) {
    // Zero restores the default, so it cannot serve as a budget.
    budget = bytes == 0 ? half_of_physical_memory() : bytes;
}

}  // namespace numerics
