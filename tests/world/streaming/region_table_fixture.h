#pragma once
// A region word table with only what the world store and far blocks read:
// the header and the cell-to-area words of a 70 x 48 biome map.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kr::test {

inline std::vector<uint32_t> region_table_marking(std::initializer_list<std::pair<int, int>> tiles) {
    constexpr uint32_t W = 70, H = 48;
    std::vector<uint32_t> t(8 + 2 * W * H, 0);
    t[1] = 8;
    t[2] = W;
    t[3] = H;
    t[4] = 8 + W * H;
    for (const auto& [x, y] : tiles) t[8 + y * W + x] = 1;
    return t;
}

}  // namespace kr::test
