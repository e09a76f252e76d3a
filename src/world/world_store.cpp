/*
 * Keeps cell words by chunk once they leave the window, and looks them up again by world cell.
 * Writes come as single cells, whole windows or scroll strips, and each goes through chunk_of,
 * which creates a chunk on first use. Before that, the region table's mask may reject the cell's
 * tile, so no chunk is made for it.
 */
#include "world/world_store.h"

#include <cstdlib>

namespace kr {

namespace {

std::vector<int32_t>& chunk_of(ChunkCells& chunks, int x, int y) {
    auto [it, fresh] = chunks.try_emplace(chunk_key(chunk_index(x), chunk_index(y)));
    // Cells not yet written must read as absent, not as word 0.
    if (fresh) it->second.assign(kChunkCellCount, kNoStoredCell);
    return it->second;
}

// The table's area words filter the store only once it carries a header.
bool region_filters(const WorldStore& store) {
    return store.generated_world && store.region_table && store.region_table->size() >= 8;
}

}  // namespace

bool world_mask_test(const std::vector<uint32_t>& table, int tile_x, int tile_y) {
    if (table.size() < 8) return false;
    const uint32_t base = table[1], w = table[2], h = table[3];
    if (w == 0 || tile_x < 0 || tile_y < 0 || uint32_t(tile_x) >= w || uint32_t(tile_y) >= h) return false;
    // With base 8 and width 70, tile (35, 14) is word 8 + 14 * 70 + 35 = 1023. The 64-bit sum
    // cannot wrap before the size check.
    const uint64_t at = uint64_t(base) + uint64_t(tile_y) * w + uint32_t(tile_x);
    return at < table.size() && table[at] != 0;
}

int32_t chunk_cell_at(const ChunkCells& chunks, int x, int y) {
    auto it = chunks.find(chunk_key(chunk_index(x), chunk_index(y)));
    return it == chunks.end() ? kNoStoredCell : it->second[chunk_cell_index(x, y)];
}

void store_world_cell(WorldStore& store, int x, int y, int32_t word) {
    if (region_filters(store) && !world_mask_test(*store.region_table, tile_of_x(x), tile_of_y(y))) return;
    chunk_of(store.chunks, x, y)[chunk_cell_index(x, y)] = word;
}

void store_view_cells(WorldStore& store, const int32_t* cells, int vx, int vy) {
    const std::vector<uint32_t>* table = store.region_table;
    const bool filter = table && table->size() >= 8 && (*table)[2] != 0;
    for_each_window_chunk(vx, vy, [&](int cx, int cy, int x0, int x1, int y0, int y1) {
        // One test is enough for a chunk, since 64 divides 512 and a chunk never crosses a tile
        // border.
        if (filter && !world_mask_test(*table, tile_of_x(cx * kChunkSide), tile_of_y(cy * kChunkSide))) return;
        std::vector<int32_t>& chunk = chunk_of(store.chunks, x0, y0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) chunk[chunk_cell_index(x, y)] = cells[(y - vy) * kViewW + (x - vx)];
    });
}

void store_strip_cells(WorldStore& store, const int32_t* strip, int ox, int oy, int sx, int sy) {
    const int ax = std::abs(sx), ay = std::abs(sy);
    // A positive sx takes the left columns, a negative one the right: sx = -16 stores columns 1008
    // to 1023.
    for (int r = 0; r < kViewH; ++r)
        for (int c = 0; c < ax; ++c)
            store_world_cell(store, ox + (sx > 0 ? c : kViewW - ax + c), oy + r, strip[r * ax + c]);
    // The rows follow directly after the ax * kViewH column words.
    const int32_t* rows = strip + ax * kViewH;
    for (int r = 0; r < ay; ++r)
        for (int c = 0; c < kViewW; ++c)
            store_world_cell(store, ox + c, oy + (sy > 0 ? r : kViewH - ay + r), rows[r * kViewW + c]);
}

}  // namespace kr
