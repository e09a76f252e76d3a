/*
 * Packs the flagged overlay tiles into a staging buffer and lists the byte ranges to copy from it.
 * Flags for the whole grid go in each time, but a tile's pixels go in only when they differ from
 * the copy kept in OverlayStaging. The ranges added to copies have to be carried out, since the
 * tiles are recorded as sent at once.
 */
#include "ui/overlay_staging.h"

#include <algorithm>
#include <cstring>

namespace kr {

void stage_overlay_tiles(const OverlayCanvas& canvas, OverlayStaging& staging, uint8_t* stage,
                         std::vector<OverlayCopy>& copies) {
    // A tile's index depends on tiles_x, so a new grid width makes the kept tiles belong to other
    // places.
    if (canvas.tiles_x != staging.tiles_x) {
        staging.tiles_x = canvas.tiles_x;
        std::fill(staging.sent.begin(), staging.sent.end(), 0);
    }
    const int32_t n = std::min(canvas.tiles_x * canvas.tiles_y, kOverlayMaxTiles);
    uint32_t* flags = reinterpret_cast<uint32_t*>(stage);
    for (int32_t i = 0; i < n; ++i) flags[i] = canvas.dirty[size_t(i)] ? 1u : 0u;
    copies.push_back({0, uint64_t(n) * 4});
    std::array<uint32_t, 1024> tile;
    for (int32_t i = 0; i < n; ++i) {
        if (!canvas.dirty[size_t(i)]) continue;
        const int32_t x = (i % canvas.tiles_x) * kOverlayTile, y = (i / canvas.tiles_x) * kOverlayTile;
        // Zeroed so that the part of an edge tile beyond the canvas is transparent and compares
        // equal from call to call.
        tile.fill(0);
        const int32_t w = std::min(canvas.width - x, kOverlayTile);
        for (int32_t r = 0; r < kOverlayTile && y + r < canvas.height; ++r)
            std::memcpy(&tile[size_t(r) * kOverlayTile],
                        canvas.pixels + size_t(y + r) * size_t(canvas.width) + size_t(x), size_t(w) * 4);
        if (staging.sent[size_t(i)] && staging.kept[size_t(i)] == tile) continue;
        staging.kept[size_t(i)] = tile;
        staging.sent[size_t(i)] = 1;
        const uint64_t at = kOverlayBlocksOffset + uint64_t(i) * kOverlayTileBytes;
        std::memcpy(stage + at, tile.data(), kOverlayTileBytes);
        copies.push_back({at, kOverlayTileBytes});
    }
}

}  // namespace kr
