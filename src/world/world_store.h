#pragma once
// The world store: the last known cell words of the 64 x 64-cell chunks that
// left the view window, so that they come back as they were instead of being
// generated again. Under the generated world only cells of tiles that the
// current region's areas cover are kept.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kr {

inline constexpr int kViewW = 1024;
inline constexpr int kViewH = 576;
inline constexpr int kChunkSide = 64;
inline constexpr int kChunkCellCount = kChunkSide * kChunkSide;
inline constexpr int32_t kNoStoredCell = -1;

// 4096 words per chunk, kNoStoredCell where the store holds nothing.
using ChunkCells = std::unordered_map<uint64_t, std::vector<int32_t>>;

struct WorldStore {
    ChunkCells chunks;
    bool generated_world = false;
    // The applied region word table; its cell-to-area words filter the store.
    const std::vector<uint32_t>* region_table = nullptr;
};

// floor(v / 64)
inline int chunk_index(int v) { return v >> 6; }
// Chunk x in the high 32 bits, chunk y in the low 32 bits.
inline uint64_t chunk_key(int chunk_x, int chunk_y) { return (uint64_t(uint32_t(chunk_x)) << 32) | uint32_t(chunk_y); }
inline int chunk_cell_index(int x, int y) { return (y & 63) * kChunkSide + (x & 63); }
// The biome-map tile of a world cell.
inline int tile_of_x(int x) { return (x >> 9) + 35; }
inline int tile_of_y(int y) { return (y >> 9) + 14; }

// Calls body(chunk_x, chunk_y, x0, x1, y0, y1) for every chunk that the
// window at (view_x, view_y) touches, with the window's part of the chunk as
// the world cells [x0, x1) x [y0, y1).
template <typename Body>
void for_each_window_chunk(int view_x, int view_y, Body&& body) {
    for (int cy = chunk_index(view_y); cy <= chunk_index(view_y + kViewH - 1); ++cy)
        for (int cx = chunk_index(view_x); cx <= chunk_index(view_x + kViewW - 1); ++cx) {
            const int x0 = cx * kChunkSide, y0 = cy * kChunkSide;
            body(cx, cy, std::max(x0, view_x), std::min(x0 + kChunkSide, view_x + kViewW), std::max(y0, view_y),
                 std::min(y0 + kChunkSide, view_y + kViewH));
        }
}

// Whether the table's cell-to-area words mark the tile as covered.
bool world_mask_test(const std::vector<uint32_t>& table, int tile_x, int tile_y);

// kNoStoredCell where the store has no chunk or no cell.
int32_t chunk_cell_at(const ChunkCells& chunks, int x, int y);

void store_world_cell(WorldStore& store, int x, int y, int32_t word);
// A whole 1024 x 576 window of cell words whose top-left cell is (vx, vy).
void store_view_cells(WorldStore& store, const int32_t* cells, int vx, int vy);
// The cells that left the window in a scroll by (sx, sy) from the origin
// (ox, oy): first |sx| columns (row-major, |sx| wide), then |sy| rows.
void store_strip_cells(WorldStore& store, const int32_t* strip, int ox, int oy, int sx, int sy);

}  // namespace kr
