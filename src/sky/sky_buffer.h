#pragma once
// The sky buffer's start contents from the sky atlas.
#include <cstdint>
#include <vector>

namespace kr {

// The atlas, or 1104 zero words when it is empty, followed by the 200-word
// per-frame block, whose word index goes into word 60.
std::vector<uint32_t> sky_buffer_words(std::vector<uint32_t> atlas);

}  // namespace kr
