#pragma once
// The canvas's upload, tile by tile: every frame the flag words of the used
// tiles, and the 32 x 32 block of a flagged tile only when it differs from
// the block last staged for its index. Layout of the staging buffer and of
// the GPU overlay: 3600 flag words, then one 4096-byte block per tile index.
#include <array>
#include <cstdint>
#include <vector>

#include "ui/overlay_canvas.h"

namespace kr {

constexpr uint64_t kOverlayTileBytes = 4096;
constexpr uint64_t kOverlayBlocksOffset = uint64_t(kOverlayMaxTiles) * 4;  // 14,400

// A byte range copied from the staging buffer to the same range of the overlay.
struct OverlayCopy {
    uint64_t offset = 0, size = 0;
};

struct OverlayStaging {
    int32_t tiles_x = -1;                     // the grid the kept copies belong to
    std::vector<uint8_t> sent;                // per tile index: a block was staged
    std::vector<std::array<uint32_t, 1024>> kept;  // what was staged last, per tile index

    OverlayStaging() : sent(size_t(kOverlayMaxTiles), 0), kept(size_t(kOverlayMaxTiles)) {}
};

// Writes the frame's flags and changed blocks into the mapped staging buffer
// (at least the overlay's size) and appends their ranges to copies.
void stage_overlay_tiles(const OverlayCanvas& canvas, OverlayStaging& staging, uint8_t* stage,
                         std::vector<OverlayCopy>& copies);

}  // namespace kr
