#pragma once
// The cell tests of the cast point, the flask nozzle and the explosion hooks,
// and of the player's cape: whether a world cell stops a shot, a pour or the
// cloth, judged from the last frame's cell read-back and the uploaded
// material records.
#include <cstdint>
#include <span>

namespace kr {

struct ReadBacks;

struct CellTestView {
    const uint32_t* cells = nullptr;             // last frame's read-back, 1024 x 576 words; null before the first
    int32_t cells_x = 0, cells_y = 0;            // world cell of the read-back's word 0
    int32_t view_x = 0, view_y = 0;              // world cell at the window's top-left now
    std::span<const uint32_t> material_records;  // the material records as uploaded, word 1 of each the flag word
};

CellTestView cell_test_view(const ReadBacks& reads, int32_t view_x, int32_t view_y,
                            std::span<const uint32_t> material_records);

// True outside the simulated window, or on a cell whose material is not air and
// is static or sand. A window cell the read-back does not hold counts as air.
bool cell_blocks_flask(const CellTestView& view, int32_t x, int32_t y);

// The cape's rule: a static cell of the window, unless its material is liquid-type without being sand.
// Outside the simulated window, or a cell the read-back does not hold, never blocks.
bool cell_blocks_cape(const CellTestView& view, int32_t x, int32_t y);

}  // namespace kr
