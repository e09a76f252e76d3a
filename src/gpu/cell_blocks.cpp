#include "gpu/cell_blocks.h"

#include "data/material_gpu.h"
#include "gpu/read_backs.h"
#include "gpu/recording.h"

namespace kr {

namespace {

// The flag-word bits of a cell that blocks: static, and the sand bit of the powder kinds.
constexpr uint32_t kBlockingFlags = kMatKindStatic | (kMatKindSandLiquid & ~kMatKindLiquid);

bool in_grid(int32_t x, int32_t y) { return x >= 0 && x < kGridW && y >= 0 && y < kGridH; }

}  // namespace

CellTestView cell_test_view(const ReadBacks& reads, int32_t view_x, int32_t view_y,
                            std::span<const uint32_t> material_records) {
    return {reads.cells_if_read(), reads.cells_x, reads.cells_y, view_x, view_y, material_records};
}

namespace {

// The flag word of the cell's material; 0 for air, a cell the read-back does not hold or an unknown material.
uint32_t cell_flags(const CellTestView& view, int32_t x, int32_t y) {
    const int32_t cx = x - view.cells_x, cy = y - view.cells_y;
    if (!view.cells || !in_grid(cx, cy)) return 0;
    const size_t material = view.cells[size_t(cy) * kGridW + size_t(cx)] & 0xFFFFu;
    // The records are followed by a tail shorter than one record.
    if (material == 0 || material >= view.material_records.size() / kMaterialRecordWords) return 0;
    return view.material_records[material * kMaterialRecordWords + 1];
}

}  // namespace

bool cell_blocks_flask(const CellTestView& view, int32_t x, int32_t y) {
    if (!in_grid(x - view.view_x, y - view.view_y)) return true;
    return (cell_flags(view, x, y) & kBlockingFlags) != 0;
}

bool cell_blocks_cape(const CellTestView& view, int32_t x, int32_t y) {
    if (!in_grid(x - view.view_x, y - view.view_y)) return false;
    const uint32_t flags = cell_flags(view, x, y);
    return (flags & kMatKindStatic) != 0 && ((flags & kMatFlagLiquidType) == 0 || (flags & kMatFlagSand) != 0);
}

}  // namespace kr
