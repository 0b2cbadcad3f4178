#include "numerics/memory.h"

#include <unistd.h>

#include <new>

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

std::uint64_t memory_budget() { return budget; }

void set_memory_budget(std::uint64_t bytes) {
    budget = bytes == 0 ? half_of_physical_memory() : bytes;
}

}  // namespace numerics
