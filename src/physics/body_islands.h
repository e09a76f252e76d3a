#pragma once
// The four-connected islands of opaque pixels (alpha at least 128) that a body
// image falls into once it lost pixels.
#include <cstdint>
#include <span>
#include <vector>

namespace kr {

struct BodyIslands {
    std::vector<int> label;                 // per pixel: its island, -1 for none
    std::vector<std::vector<int>> islands;  // pixel indices of each, in the order they were reached
    int largest = -1;                       // the island of the most pixels, the first on a tie; -1 for none
};

// Islands numbered in row order of their first pixel, each grown breadth first (left, up, right, down).
BodyIslands find_body_islands(std::span<const uint32_t> pixels, int width, int height);

}  // namespace kr
