/*
 * Writes stored cells into the restore overlay, for the whole window or for just the strips a
 * scroll uncovered. Both go through put, which records each index it sets, and
 * reset_restore_overlay uses that list to clear the overlay. The reset has to run before the next
 * restore, because put leaves cells without a stored word untouched and old entries would remain.
 */
#include "world/stored_cell_restore.h"

#include <algorithm>
#include <cstdlib>

namespace kr {

namespace {

void put(RestoreOverlay& overlay, int column, int row, int32_t word) {
    if (word == kNoStoredCell) return;
    const uint32_t at = uint32_t(row) * kViewW + uint32_t(column);
    overlay.words[at] = word;
    overlay.written.push_back(at);
}

}  // namespace

void restore_window(RestoreOverlay& overlay, const ChunkCells& chunks, int view_x, int view_y) {
    for_each_window_chunk(view_x, view_y, [&](int cx, int cy, int x0, int x1, int y0, int y1) {
        auto it = chunks.find(chunk_key(cx, cy));
        if (it == chunks.end()) return;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(overlay, x - view_x, y - view_y, it->second[chunk_cell_index(x, y)]);
    });
}

void restore_scrolled(RestoreOverlay& overlay, const ChunkCells& chunks, int view_x, int view_y, int sx, int sy) {
    const int ax = std::min(std::abs(sx), kViewW), ay = std::min(std::abs(sy), kViewH);
    // A scroll of sx = 5 uncovers the last five columns, one of -5 columns 0 to 4.
    const int first_column = sx <= 0 ? 0 : kViewW - ax, first_row = sy <= 0 ? 0 : kViewH - ay;
    for (int r = 0; r < kViewH; ++r)
        for (int c = first_column; c < first_column + ax; ++c)
            put(overlay, c, r, chunk_cell_at(chunks, view_x + c, view_y + r));
    // Corner cells are written by both loops, with the same word.
    for (int r = first_row; r < first_row + ay; ++r)
        for (int c = 0; c < kViewW; ++c) put(overlay, c, r, chunk_cell_at(chunks, view_x + c, view_y + r));
}

void reset_restore_overlay(RestoreOverlay& overlay) {
    for (uint32_t at : overlay.written) overlay.words[at] = kNoStoredCell;
    overlay.written.clear();
}

}  // namespace kr
