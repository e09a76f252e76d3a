#pragma once
// Stored cells brought back into the window: the terrain pass takes a cell
// from the restore overlay (one word per window cell, -1 where the GPU
// generates or keeps its own) instead of generating it.
#include <cstdint>
#include <vector>

#include "world/world_store.h"

namespace kr {

struct RestoreOverlay {
    int32_t* words = nullptr;       // kViewW x kViewH, the mapped overlay
    std::vector<uint32_t> written;  // indices set this frame
};

// The whole window is refilled: every stored cell inside it.
void restore_window(RestoreOverlay& overlay, const ChunkCells& chunks, int view_x, int view_y);
// After a scroll by (sx, sy) to the view (view_x, view_y): the columns and
// rows that entered the window.
void restore_scrolled(RestoreOverlay& overlay, const ChunkCells& chunks, int view_x, int view_y, int sx, int sy);
// Last frame's entries go back to -1.
void reset_restore_overlay(RestoreOverlay& overlay);

}  // namespace kr
