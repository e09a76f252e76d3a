// The way cells leave the window and come back: a scroll copies the leaving
// columns into the strip, the host stores them in the world store, and when
// the window scrolls back the restore overlay hands them to the terrain
// kernel instead of fresh generation.
#include "terrain_region.h"
#include "world/stored_cell_restore.h"
#include "world/world_store.h"

namespace kr {
namespace {

constexpr int W = test::TerrainRegion::W, H = test::TerrainRegion::H;

class WindowStore : public ::testing::Test, public test::TerrainRegion {};

TEST_F(WindowStore, CellsThatLeftComeBackWhenTheWindowReturns)
{
    load_region(35, 15);
    const int vx = -256, vy = 472;
    std::vector<uint32_t> before = generate_window(vx, vy);
    // Columns 0..15 and the bottom 4 rows get marks the generator never makes.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x < 16 || y >= H - 4)
                before[size_t(y) * W + x] = 0x00330000u | uint32_t((x + y) % 5 + 1);
    g.upload(g.cells, 0, before.data(), before.size() * 4);

    // Right by 16 and up by 4: the marked columns and rows leave the window.
    run_frame(vx + 16, vy - 4, 16, -4, false);
    ASSERT_TRUE(frame.strip.pending);
    WorldStore store;
    store_strip_cells(store, static_cast<const int32_t*>(mapped.stripPtr), frame.strip.view_x, frame.strip.view_y,
                      frame.strip.shift_x, frame.strip.shift_y);
    frame.strip.pending = false;
    EXPECT_EQ(chunk_cell_at(store.chunks, vx, vy), int32_t(before[0]));
    EXPECT_EQ(chunk_cell_at(store.chunks, vx + 15, vy + H - 1), int32_t(before[size_t(H - 1) * W + 15]));
    EXPECT_EQ(chunk_cell_at(store.chunks, vx + 16, vy), kNoStoredCell);

    // Back again: the entering columns and rows come from the store.
    RestoreOverlay overlay{static_cast<int32_t*>(mapped.ovrPtr), {}};
    restore_scrolled(overlay, store.chunks, vx, vy, -16, 4);
    run_frame(vx, vy, -16, 4, false);
    reset_restore_overlay(overlay);
    const std::vector<uint32_t> back = window_cells();
    size_t differ = 0;
    for (size_t k = 0; k < back.size(); ++k)
        differ += back[k] != before[k];
    EXPECT_EQ(differ, 0u);
    EXPECT_TRUE(overlay.written.empty());
}

}  // namespace
}  // namespace kr
