// For tests: how the reader splits a text's whole lines into the pieces it
// parses on every core.
#pragma once

#include <cstddef>

namespace samples_reader::testing {

// Pieces of about `bytes` bytes each (ended at a line's end), whatever the
// text's size; 0 restores the size the reader chooses, SIZE_MAX reads every
// text by the one scan alone.
void set_piece_bytes(std::size_t bytes);

}  // namespace samples_reader::testing
