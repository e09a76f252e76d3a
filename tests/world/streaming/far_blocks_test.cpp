#include "world/far_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "region_table_fixture.h"

namespace kr {
namespace {

// The far map, a farRead copy and a projectile read-back of our own.
struct FarFixture {
    std::vector<uint32_t> map = std::vector<uint32_t>(kFarMapWords, 0);
    std::vector<int32_t> read = std::vector<int32_t>(kFarSlots * kChunkCellCount, kNoStoredCell);
    std::vector<uint8_t> projectiles;
    FarBlocks far;
    WorldStore store;

    FarFixture() {
        far.map = map.data();
        far.read = read.data();
        projectiles.reserve(64 * kProjectileRecordBytes);  // the read-back exists even with no projectile
    }
    void add_projectile(float x, float y, float vx = 0, float vy = 0) {
        projectiles.resize(projectiles.size() + kProjectileRecordBytes, 0);
        uint8_t* r = projectiles.data() + projectiles.size() - kProjectileRecordBytes;
        const float a[4] = {x, y, vx, vy};
        const uint32_t serial = 1;
        std::memcpy(r, a, 16);
        std::memcpy(r + 60, &serial, 4);
    }
    void step(int view_x, int view_y, int32_t frame) {
        far_blocks_step(far, store, view_x, view_y, frame, projectiles.data(),
                        projectiles.size() / kProjectileRecordBytes);
    }
    uint32_t grid(int chunk_x, int chunk_y) const {
        return map[kFarMapBlocks + (chunk_y - far.origin_y) * kFarMapSide + (chunk_x - far.origin_x)];
    }
    // Fills a slot by hand, entered in the key map and the grid.
    void occupy(int s, int chunk_x, int chunk_y, int32_t last_used) {
        far.slots[s] = FarChunkSlot{chunk_key(chunk_x, chunk_y), chunk_x, chunk_y, true, false, false, last_used};
        far.slot_of_key[chunk_key(chunk_x, chunk_y)] = s;
        set_chunk_grid(far, chunk_x, chunk_y, uint32_t(s + 1));
    }
};

// 34 resting projectiles in a row above the window at (0, 0) want 35 x 2 blocks.
void add_row_of_projectiles(FarFixture& f) {
    for (int k = -10; k < 24; ++k) f.add_projectile(float(64 * k + 48), -208.f);
}

TEST(FarBlocks, SeventyWantedPlaceSixtyFourThenTheRest) {
    FarFixture f;
    add_row_of_projectiles(f);
    f.add_projectile(400, 300);  // deep inside the window: wants nothing
    f.step(0, 0, 10);
    EXPECT_EQ(f.far.origin_x, -16);
    EXPECT_EQ(f.far.origin_y, -20);
    EXPECT_EQ(f.map[kFarMapNewCount], 64u);
    EXPECT_EQ(f.far.slot_of_key.size(), 64u);
    EXPECT_TRUE(f.far.jobs);
    // The records in the order wanted: slot, block x, block y, no stored cells.
    const uint32_t* first = &f.map[kFarMapNewRecords];
    EXPECT_EQ(first[0], 0u);
    EXPECT_EQ(int32_t(first[1]), -10);
    EXPECT_EQ(int32_t(first[2]), -4);
    EXPECT_EQ(first[3], 0u);
    EXPECT_EQ(f.grid(-10, -4), 1u);

    // A stored chunk comes with its cells.
    f.store.chunks[chunk_key(24, -3)].assign(kChunkCellCount, 5);
    f.step(0, 0, 11);
    EXPECT_EQ(f.map[kFarMapNewCount], 6u);
    EXPECT_EQ(f.far.slot_of_key.size(), 70u);
    ASSERT_EQ(f.far.stored.size(), 1u);
    EXPECT_EQ(f.far.stored[0].cells, f.store.chunks.at(chunk_key(24, -3)).data());
    for (uint32_t k = 0; k < 6; ++k) {
        const uint32_t* record = &f.map[kFarMapNewRecords + 4 * k];
        EXPECT_EQ(record[3], record[0] == f.far.stored[0].slot ? 1u : 0u);
    }

    f.step(0, 0, 12);  // everything resident: only last use refreshed
    EXPECT_EQ(f.map[kFarMapNewCount], 0u);
    EXPECT_EQ(f.far.slots[0].last_used_frame, 12);
}

TEST(FarBlocks, RegionAndHoldFilterTheWantedBlocks) {
    FarFixture f;
    // Of the blocks -10 .. 24 only 0 .. 7 lie in tile 35, the one covered.
    const std::vector<uint32_t> table = test::region_table_marking({{35, 13}});
    f.store.region_table = &table;
    add_row_of_projectiles(f);
    f.far.hold = far_hold_from_text("35:20");
    f.step(0, 0, 19);
    EXPECT_EQ(f.map[kFarMapNewCount], 0u);
    f.step(0, 0, 20);
    EXPECT_EQ(f.map[kFarMapNewCount], 16u);
    EXPECT_EQ(f.far.slot_of_key.count(chunk_key(7, -4)), 1u);
    EXPECT_EQ(f.far.slot_of_key.count(chunk_key(-1, -4)) + f.far.slot_of_key.count(chunk_key(8, -4)), 0u);
    EXPECT_FALSE(far_hold_from_text("35").on);
}

// Slots the GPU still needs (cells being read back, a read-back request, or
// waiting for release) are never handed to a new block; idle ones are, least
// recently used first; with none idle for more than 30 frames nothing is placed.
TEST(FarBlocks, BusySlotsAreNeverReused) {
    FarFixture f;
    f.step(0, 0, 0);  // origin and header
    for (int s = 0; s < int(kFarSlots); ++s) f.occupy(s, -16 + s % 48, 10 + s / 48, 50);
    for (int s : {5, 6, 7}) f.far.slots[s].last_used_frame = -50;
    f.far.slots[5].readback_pending = true;
    f.map[kFarMapInFlight + 6] = 1;
    f.far.slots[7].release_pending = true;
    for (int s : {100, 101, 102, 103}) f.far.slots[s].last_used_frame = 0;

    f.add_projectile(48, -208);  // four blocks
    f.step(0, 0, 90);
    ASSERT_EQ(f.map[kFarMapNewCount], 4u);
    std::set<uint32_t> taken;
    for (uint32_t k = 0; k < 4; ++k) taken.insert(f.map[kFarMapNewRecords + 4 * k]);
    EXPECT_EQ(taken, (std::set<uint32_t>{100, 101, 102, 103}));
    EXPECT_EQ(f.far.slots[5].key, chunk_key(-11, 10));
    EXPECT_EQ(f.far.slots[6].key, chunk_key(-10, 10));
    // The marked slot is read back this frame instead.
    EXPECT_EQ(f.far.readback, (std::vector<uint32_t>{6}));
    EXPECT_TRUE(f.far.slots[6].readback_pending);
    EXPECT_EQ(f.map[kFarMapInFlight + 6], 0u);
    // The replaced slots' old chunks left the grid and the key map.
    EXPECT_EQ(f.grid(-16 + 100 % 48, 10 + 100 / 48), 0u);
    EXPECT_EQ(f.far.slot_of_key.count(chunk_key(-16 + 100 % 48, 10 + 100 / 48)), 0u);

    f.projectiles.clear();
    f.add_projectile(48, 900);  // four more blocks below the window
    f.step(0, 0, 60 + 30);      // the other slots were used 30 frames ago: not idle enough
    EXPECT_EQ(f.map[kFarMapNewCount], 0u);
}

TEST(FarBlocks, ViewMoveOfSixtyFourCellsShiftsTheMap) {
    FarFixture f;
    f.step(0, 0, 0);
    f.occupy(0, -16, 0, 0);  // left edge of the map: falls off
    f.occupy(1, -16, 1, 0);  // falls off, but the GPU changed it
    f.map[kFarMapInFlight + 1] = 1;
    f.occupy(2, 20, 0, 0);           // stays
    f.map[kFarMapBlocks + 47] = 99;  // a stale word the rewrite clears
    f.step(64, 0, 1);
    EXPECT_EQ(f.far.origin_x, -15);
    EXPECT_EQ(int32_t(f.map[kFarMapOriginX]), -15);
    EXPECT_EQ(int32_t(f.map[kFarMapOriginY]), -20);
    EXPECT_EQ(f.map[kFarMapWidth], 48u);
    EXPECT_EQ(f.map[kFarMapHeight], 48u);
    EXPECT_FALSE(f.far.slots[0].used);
    EXPECT_EQ(f.far.slots[0].last_used_frame, kFarUnusedFrame);
    EXPECT_EQ(f.far.slot_of_key.count(chunk_key(-16, 0)), 0u);
    EXPECT_TRUE(f.far.slots[1].release_pending);
    EXPECT_EQ(f.grid(20, 0), 3u);
    uint32_t nonzero = 0;
    for (uint32_t i = 0; i < kFarMapSide * kFarMapSide; ++i) nonzero += f.map[kFarMapBlocks + i] != 0;
    EXPECT_EQ(nonzero, 1u);
}

TEST(FarBlocks, ReadBackCellsGoIntoTheStoreAndReleaseWaitingSlots) {
    FarFixture f;
    f.step(0, 0, 0);
    f.far.jobs = true;
    f.occupy(3, 15, 2, 0);  // x 960 .. 1023 lies inside the window at (0, 0) ...
    f.far.slots[3].readback_pending = true;
    f.far.slots[3].release_pending = true;
    int32_t* cells = f.read.data() + 3 * kChunkCellCount;
    cells[0] = 11;                // (960, 128): inside the window, the window's copy wins
    f.far.slots[3].chunk_x = 16;  // ... so the same slot is moved to x 1024 .. 1087, outside
    f.far.slots[3].key = chunk_key(16, 2);
    f.far.slot_of_key = {{chunk_key(16, 2), 3}};
    cells[64 + 1] = 12;  // (1025, 129)
    settle_far_readbacks(f.far, f.store, 0, 0);
    EXPECT_EQ(chunk_cell_at(f.store.chunks, 1024, 128), 11);
    EXPECT_EQ(chunk_cell_at(f.store.chunks, 1025, 129), 12);
    EXPECT_EQ(chunk_cell_at(f.store.chunks, 1026, 129), kNoStoredCell);  // farRead held nothing
    EXPECT_FALSE(f.far.slots[3].used);

    // A window that now covers part of the slot keeps those cells its own.
    f.occupy(4, 16, 2, 0);
    f.far.slots[4].readback_pending = true;
    f.read[4 * kChunkCellCount] = 21;
    f.read[4 * kChunkCellCount + 63] = 22;
    f.store.chunks.clear();
    settle_far_readbacks(f.far, f.store, 32, 0);
    EXPECT_EQ(chunk_cell_at(f.store.chunks, 1024, 128), kNoStoredCell);
    EXPECT_EQ(chunk_cell_at(f.store.chunks, 1087, 128), 22);
    EXPECT_TRUE(f.far.slots[4].used);  // not waiting for release
}

TEST(FarBlocks, ScrollStripsReleaseTheSlotsTheyCross) {
    FarFixture f;
    f.step(0, 0, 0);
    f.far.jobs = true;
    f.occupy(0, -1, 3, 0);  // left of the window: not crossed by the strip at x 0 .. 2
    f.occupy(1, 0, 3, 0);   // crossed, idle: released
    f.occupy(2, 0, 4, 0);   // crossed, being read back: waits off the grid
    f.far.slots[2].readback_pending = true;
    release_strip_slots(f.far, 0, 0, 3, 0);
    EXPECT_TRUE(f.far.slots[0].used);
    EXPECT_FALSE(f.far.slots[1].used);
    EXPECT_TRUE(f.far.slots[2].release_pending);
    EXPECT_EQ(f.grid(0, 4), 0u);
    EXPECT_EQ(f.far.slot_of_key.count(chunk_key(0, 4)), 1u);
}

}  // namespace
}  // namespace kr
