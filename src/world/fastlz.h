#pragma once
// The FastLZ block format of levels 1 and 2, decoded into a bounded buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr {

// Decodes one block into `out` (emptied first). False for a bad level, a
// truncated input, a match reaching before the start of the output and an
// output that would pass out_limit bytes; never reads or writes out of bounds.
bool decompress_fastlz(const uint8_t* in, size_t in_length, std::vector<uint8_t>& out, size_t out_limit);

}  // namespace kr
