// The working memory an action may take: half of the machine's physical
// memory, unless a test set another figure (numerics/testing.h). Beyond it
// an action ends with "Out of memory" before it allocates, rather than
// swapping the machine to a halt or being killed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace numerics {

// The budget in bytes.
std::uint64_t memory_budget();

// Throws std::bad_alloc when count elements of element_size bytes exceed the
// budget, so that nothing of the step that would need them has happened.
void require_memory(std::uint64_t count, std::uint64_t element_size);

// Asks the system to back a large block with huge pages before it is first
// touched, which spares most of the page faults of filling it. A hint only:
// where the system does not take it, nothing changes.
void advise_huge_pages(const void* data, std::uint64_t bytes);

// Has the system back the whole pages of a block before it is first
// written, the cores sharing the work of clearing them, where a single
// thread would fault them in one by one. A hint only, like the above.
void populate_pages(void* data, std::uint64_t bytes);

// Gives the whole pages of a block that is no longer read back to the
// system at once, before the block itself is freed; they read as zeros
// after it.
void release_pages(void* data, std::uint64_t bytes);

}  // namespace numerics
