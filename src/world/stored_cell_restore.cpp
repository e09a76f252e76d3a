#include "world/stored_cell_restore.h"

#include <algorithm>
#include <cstdlib>

namespace kr {

namespace {

void put(RestoreOverlay& overlay, int column, int row, int32_t word)
{
    if (word == kNoStoredCell)
        return;
    const uint32_t at = uint32_t(row) * kViewW + uint32_t(column);
    overlay.words[at] = word;
    overlay.written.push_back(at);
}

} // namespace

void restore_window(RestoreOverlay& overlay, const ChunkCells& chunks, int view_x, int view_y)
{
    for (int cy = chunk_index(view_y); cy <= chunk_index(view_y + kViewH - 1); ++cy) {
        for (int cx = chunk_index(view_x); cx <= chunk_index(view_x + kViewW - 1); ++cx) {
            auto it = chunks.find(chunk_key(cx, cy));
            if (it == chunks.end())
                continue;
            const int x0 = cx * kChunkSide, y0 = cy * kChunkSide;
            for (int y = std::max(y0, view_y); y < std::min(y0 + kChunkSide, view_y + kViewH); ++y)
                for (int x = std::max(x0, view_x); x < std::min(x0 + kChunkSide, view_x + kViewW); ++x)
                    put(overlay, x - view_x, y - view_y, it->second[chunk_cell_index(x, y)]);
        }
    }
}

void restore_scrolled(RestoreOverlay& overlay, const ChunkCells& chunks, int view_x, int view_y, int sx, int sy)
{
    const int ax = std::min(std::abs(sx), kViewW), ay = std::min(std::abs(sy), kViewH);
    const int first_column = sx <= 0 ? 0 : kViewW - ax, first_row = sy <= 0 ? 0 : kViewH - ay;
    for (int r = 0; r < kViewH; ++r)
        for (int c = first_column; c < first_column + ax; ++c)
            put(overlay, c, r, chunk_cell_at(chunks, view_x + c, view_y + r));
    for (int r = first_row; r < first_row + ay; ++r)
        for (int c = 0; c < kViewW; ++c)
            put(overlay, c, r, chunk_cell_at(chunks, view_x + c, view_y + r));
}

void reset_restore_overlay(RestoreOverlay& overlay)
{
    for (uint32_t at : overlay.written)
        overlay.words[at] = kNoStoredCell;
    overlay.written.clear();
}

} // namespace kr
