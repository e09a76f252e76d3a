#pragma once
// Last frame's copy of the window cells as the engine core read it back from
// the GPU, for the hook bodies and the probes that look at cells: the words
// and the world cell of word 0. The core binds it afresh for every question,
// so it always names the current copy.
#include <cstdint>
#include <span>

namespace kr {

inline constexpr int32_t kReadbackW = 1024;
inline constexpr int32_t kReadbackH = 576;

struct CellReadback {
    std::span<uint32_t> cells;           // kReadbackW x kReadbackH words, row-major; empty before the first copy
    int32_t origin_x = 0, origin_y = 0;  // world cell of word 0
};

// Whether the copy holds world cell (x, y).
inline bool readback_holds(const CellReadback& r, int64_t x, int64_t y) {
    const int64_t dx = x - r.origin_x, dy = y - r.origin_y;
    return !r.cells.empty() && dx >= 0 && dx < kReadbackW && dy >= 0 && dy < kReadbackH;
}

// The material index (the word's low 16 bits) of world cell (x, y); -1 where the copy holds none.
inline int readback_material(const CellReadback& r, int64_t x, int64_t y) {
    if (!readback_holds(r, x, y)) return -1;
    return int(r.cells[size_t(y - r.origin_y) * kReadbackW + size_t(x - r.origin_x)] & 0xFFFFu);
}

}  // namespace kr
