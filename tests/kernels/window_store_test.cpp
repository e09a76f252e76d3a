// The way cells leave the window and come back: a scroll copies the leaving
// columns into the strip, the host stores them in the world store, and when
// the window scrolls back the restore overlay hands them to the terrain
// kernel instead of fresh generation.
#include <cstring>

#include "core/recording/far_blocks_stage.h"
#include "gpu/edits_record.h"
#include "gpu/far_map.h"
#include "terrain_region.h"
#include "world/far_blocks.h"
#include "world/stored_cell_restore.h"
#include "world/world_store.h"

namespace kr {
namespace {

constexpr int W = test::TerrainRegion::W, H = test::TerrainRegion::H;

class WindowStore : public ::testing::Test, public test::TerrainRegion {};

TEST_F(WindowStore, CellsThatLeftComeBackWhenTheWindowReturns) {
    load_region(35, 15);
    const int vx = -256, vy = 472;
    std::vector<uint32_t> before = generate_window(vx, vy);
    // Columns 0..15 and the bottom 4 rows get marks the generator never makes.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x < 16 || y >= H - 4) before[size_t(y) * W + x] = 0x00330000u | uint32_t((x + y) % 5 + 1);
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
    for (size_t k = 0; k < back.size(); ++k) differ += back[k] != before[k];
    EXPECT_EQ(differ, 0u);
    EXPECT_TRUE(overlay.written.empty());
}

// A projectile heading out of the window gets far blocks around it; an edit
// there changes a far block, whose slot the kernel marks; the next frame
// reads the slot back and the world store takes its cells.
TEST_F(WindowStore, EditedFarBlocksAreReadBackIntoTheStore) {
    load_region(35, 15);
    const int vx = -256, vy = 472;
    generate_window(vx, vy);
    FarBlocks far;
    far.map = static_cast<uint32_t*>(mapped.farMapPtr);
    far.read = static_cast<const int32_t*>(mapped.farReadPtr);
    WorldStore store;
    std::vector<FarCellsUpload> uploads;

    // A resting projectile 276 cells right of the window's right edge.
    std::vector<uint8_t> projectile(kProjectileRecordBytes, 0);
    const float a[4] = {float(vx + W + 276), float(vy + 200), 0.f, 0.f};
    const uint32_t serial = 1;
    std::memcpy(projectile.data(), a, sizeof a);
    std::memcpy(projectile.data() + 60, &serial, 4);
    far_blocks_step(far, store, vx, vy, 1, projectile.data(), 1);
    const int bx = (vx + W + 276) >> 6, by = (vy + 200) >> 6;
    const auto resident = far.slot_of_key.find(chunk_key(bx, by));
    ASSERT_NE(resident, far.slot_of_key.end());
    const int slot = resident->second;

    // Carve then fill a disc at the projectile with sand: whatever was there
    // is sand afterwards.
    const int sand = materials.find("sand")->index;
    auto* edits = static_cast<uint8_t*>(mapped.editsPtr);
    const EditRecord records[2] = {{a[0], a[1], 5, 1e9f, 0, -1, 0, 0}, {a[0], a[1], 5, 0, 1, float(sand), 1, 0}};
    const uint32_t count = 2;
    std::memcpy(edits, &count, 4);
    std::memcpy(edits + kEditsHeaderBytes, records, sizeof records);
    SimulationInputs first;
    first.tick_due = true;
    first.edit_count = count;
    far_recording_inputs(far, uploads, first);
    ASSERT_GT(first.far_new_blocks, 0u);
    record_frame(first, vx, vy, 0, 0, false);
    EXPECT_NE(far.map[kFarMapInFlight + slot], 0u);

    // The next frame lists the marked slot for reading back.
    far_blocks_step(far, store, vx, vy, 2, projectile.data(), 1);
    ASSERT_NE(std::find(far.readback.begin(), far.readback.end(), uint32_t(slot)), far.readback.end());
    SimulationInputs second;
    second.entity_slots = 1;
    far_recording_inputs(far, uploads, second);
    record_frame(second, vx, vy, 0, 0, false);
    settle_far_readbacks(far, store, vx, vy);

    const int cx = int(a[0]), cy = int(a[1]);
    EXPECT_EQ(chunk_cell_at(store.chunks, cx, cy) & 0xFFFF, sand);
    EXPECT_EQ(chunk_cell_at(store.chunks, cx - 5, cy) & 0xFFFF, sand);
    EXPECT_NE(chunk_cell_at(store.chunks, cx + 7, cy), kNoStoredCell);  // the rest of the block is kept too
    EXPECT_NE(chunk_cell_at(store.chunks, cx + 7, cy) & 0xFFFF, sand);
    EXPECT_FALSE(far.slots[slot].readback_pending);
}

}  // namespace
}  // namespace kr
