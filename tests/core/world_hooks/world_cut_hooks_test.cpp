// The vertical cut and rain as installed: the passage and its edges in the
// read-back and the world store, the cut records and their buffer, and the
// rain drops in the particle requests.
#include <cstring>
#include <string>
#include <vector>

#include "entities/world_cut_hooks.h"
#include "world/world_store.h"
#include "world_hooks_fixture.h"

namespace kr {
namespace {

// Rows 0 to 8 have no wobble; with the camera at (512, 288) the region near it is [0, 1024) x [0, 512).
struct LuaWorldHooksCuts : test::WorldHooksFixture {
    // Tick 5 enters the seed of a cut's record, which is why the seeds expected below start from 5
    // * 0x9e3779b1.
    LuaWorldHooksCuts() {
        look_at(0, 0);
        view.camera.cam_x = 512;
        view.camera.cam_y = 288;
        frame.clock.tick = 5;
    }
    // Columns run from x0 up to but not including x1. The words go straight into the host
    // read-back, so filling records no upload and the pending counts stay those of the cut.
    void fill(int x0, int x1, int y, uint32_t word) {
        for (int x = x0; x < x1; ++x) cell(x, y) = word;
    }
    // The level sits in bits 28 to 30. Bit 31 is outside it, so the mask 0x8fffffff used below
    // drops the level and keeps the rest of the word.
    static uint32_t level(uint32_t word) { return (word >> 28) & 7u; }
};

TEST_F(LuaWorldHooksCuts, EdgeZeroClearsOnlyThePassage) {
    for (int y = 0; y < 5; ++y) fill(90, 110, y, 0x5A0000u | kCutRock);
    // The fractions are cut off rather than rounded: 5.9 becomes 5 and 0.99 becomes 0.
    hooks.cut_through_world_vertical(100, 0, 4, 5.9, 0.99);  // r 5, e 0: passage 96..105, columns 95..104
    for (int y = 0; y < 5; ++y)
        for (int x = 90; x < 110; ++x) {
            // A cell is cleared when it lies both in the passage 96..105 and in the walked columns
            // 95..104, which leaves 96..104, nine cells a row. The end row 4 is exclusive.
            const bool cleared = y < 4 && x >= 96 && x <= 104;
            EXPECT_EQ(cell(x, y), cleared ? 0u : 0x5A0000u | kCutRock) << x << ", " << y;
        }
    ASSERT_EQ(world.cuts.records().size(), 1u);
    const CutRecord& r = world.cuts.records()[0];
    EXPECT_EQ(std::vector<int32_t>({r.x, r.row_begin, r.row_end, r.radius, r.edge, r.x_low, r.y_low, r.x_high,
                                    r.y_high}),
              std::vector<int32_t>({100, 0, 4, 5, 0, 0, 0, 1024, 512}));
    EXPECT_EQ(r.seed, 5u * 0x9e3779b1u);
    // Each cleared cell: its word and its companion bytes; then the record and the count.
    ASSERT_EQ(pending().size(), 4u * 9 * 2 + 2);
    // The first record lies right behind the header. The count is written after it, so the count
    // in the buffer does not run ahead of the records.
    EXPECT_EQ(pending()[pending().size() - 2].offset, kCutsHeaderBytes);
    EXPECT_EQ(test::word_of(pending().back()), 1u);
}

TEST_F(LuaWorldHooksCuts, OnlyStaticStainableEdgesRiseTowardThePassage) {
    // Row 0 has rock left of the passage and glass right of it, row 1 has water, and row 2 has
    // rock with bit 27 set. Of these, just the plain rock may take a level.
    fill(90, 99, 0, 0x5A0000u | kCutRock);
    fill(103, 110, 0, 0x5A0000u | kCutGlass);
    fill(90, 99, 1, 0x5A0000u | kCutWater);
    fill(90, 99, 2, 0x5A0000u | kCutRock | 1u << 27);
    hooks.cut_through_world_vertical(100, 0, 3, 2, 4);  // passage 99..102, edges 94..98 and 103..105
    EXPECT_EQ(cell(94, 0), 0x5A0000u | kCutRock);       // at distance e nothing rises
    EXPECT_GT(level(cell(98, 0)), 0u);
    // Neighbours may share a level, since three bits hold only eight steps, hence GE and not GT.
    // The masked comparison shows that material and shade survive the rise.
    for (int x = 95; x < 99; ++x) {
        EXPECT_GE(level(cell(x, 0)), level(cell(x - 1, 0))) << x;
        EXPECT_EQ(cell(x, 0) & 0x8fffffffu, 0x5A0000u | kCutRock) << x;
    }
    for (int x = 103; x < 106; ++x) EXPECT_EQ(cell(x, 0), 0x5A0000u | kCutGlass);
    for (int x = 94; x < 99; ++x) {
        EXPECT_EQ(cell(x, 1), 0x5A0000u | kCutWater);
        EXPECT_EQ(cell(x, 2), 0x5A0000u | kCutRock | 1u << 27);
    }
    for (int x = 99; x <= 102; ++x) EXPECT_EQ(cell(x, 0), 0u);
}

TEST_F(LuaWorldHooksCuts, StoredCellsAreCutInTheStoreAndRowsOutsideTheRegionDoNothing) {
    sim.readback_x = 200;  // the read-back no longer holds columns below 200
    // Chunk (1, 0) holds columns 64 to 127. Its cells start as not stored, and row 0 is then given
    // rock, so the one-row cut has stored cells to change.
    std::vector<int32_t>& chunk = world.store.chunks[chunk_key(1, 0)];
    chunk.assign(kChunkCellCount, kNoStoredCell);
    for (int x = 64; x < 128; ++x) chunk[size_t(chunk_cell_index(x, 0))] = int32_t(0x5A0000u | kCutRock);
    hooks.cut_through_world_vertical(100, 0, 1, 5, 0);
    for (int x = 64; x < 128; ++x)
        EXPECT_EQ(chunk_cell_at(world.store.chunks, x, 0), x >= 96 && x <= 104 ? 0 : int32_t(0x5A0000u | kCutRock))
            << x;
    EXPECT_EQ(pending().size(), 2u);  // the record and the count only

    // Rows 600 to 700 start below the region's end at 512, and rows 10 to 10 are empty because the
    // end is exclusive. Neither call may add a record.
    hooks.cut_through_world_vertical(100, 600, 700, 5, 0);
    hooks.cut_through_world_vertical(100, 10, 10, 5, 0);
    EXPECT_EQ(world.cuts.records().size(), 1u);
}

TEST_F(LuaWorldHooksCuts, TheCutPast64AsksForALargerBuffer) {
    // These one-row cuts fill the starting buffer exactly. Row 500 still lies inside the region,
    // which ends at 512; a row beyond it would leave no record.
    for (int i = 0; i < 64; ++i) hooks.cut_through_world_vertical(500, 600 - 100, 501, 1, 0);
    EXPECT_FALSE(world.cuts.regrowth_requested());
    pending().clear();
    // The host list still takes this record, and its upload is held back until the buffer has
    // grown.
    hooks.cut_through_world_vertical(500, 500, 501, 1, 0);
    EXPECT_TRUE(world.cuts.regrowth_requested());
    EXPECT_TRUE(pending().empty());  // nothing past the buffer's end
    ASSERT_EQ(world.cuts.records().size(), 65u);
    // The record's index is mixed into the seed, so cuts of the same tick differ. The first record
    // has index 0 and keeps the plain product.
    EXPECT_EQ(world.cuts.records()[64].seed, 5u * 0x9e3779b1u ^ 64u);
    EXPECT_EQ(world.cuts.buffer_words()[0], 65u);
}

TEST_F(LuaWorldHooksCuts, RegionBoundsUseFloorDivision) {
    struct Case {
        float cx, cy;
        CutRegion region;
    };
    // Bounds are multiples of 512. A quotient between -1 and 0 must go down to -1, giving -512 for
    // the camera at 100; rounding toward zero would give 0. The height varies with the camera: 512
    // rows at y 288, 1024 rows at y 100.
    for (const Case& c : std::vector<Case>{{512, 288, {0, 0, 1024, 512}},
                                           {100, 100, {-512, -512, 512, 512}},
                                           {-300, -700, {-1024, -1024, 0, -512}}}) {
        const CutRegion r = cut_region({c.cx, c.cy});
        EXPECT_EQ(std::vector<int32_t>({r.x_low, r.y_low, r.x_high, r.y_high}),
                  std::vector<int32_t>({c.region.x_low, c.region.y_low, c.region.x_high, c.region.y_high}))
            << c.cx << ", " << c.cy;
    }
}

struct LuaWorldHooksRain : test::WorldHooksFixture {
    // The arguments 60 and 120 come out as vy from 1 to 2, and 36 as gravity 0.01, which matches
    // division by 60 and by 60 squared.
    void rain(int count, double width, const std::string& material) {
        hooks.emit_rain_particles(count, width, material, 60, 120, 36, false, false);
    }
};

TEST_F(LuaWorldHooksRain, DropsFallFromTheTopOfTheWindowWithTheWind) {
    look_at(0, 1000);
    const int state = api.world.get_components(api.world.world_state_entity(), "WorldStateComponent", "", true)[0];
    // The wind must be in place before the rain call, as the drops' vx is settled when they are
    // emitted.
    api.world.find_component(state)->fields["wind"] = "0.6";
    rain(50, 10, "water");
    ASSERT_EQ(requests->count, 50u);
    const MaterialDef& water = *materials.table->find("water");
    // A graphics colour of zero counts as unset and falls back to the wang colour. The mask drops
    // the top byte before the emitted bit is added.
    const uint32_t colour = (water.graphics_color ? water.graphics_color : water.wang_color) & 0xffffffu;
    for (uint32_t i = 0; i < requests->count; ++i) {
        const ParticleRequest& r = requests->requests[i];
        // The width of 10 widens the 1024 columns on both sides, so x runs from -10 up to 1034.
        // Drops start one row below the view's top, at 1001.
        EXPECT_GE(r.x, -10.0f);
        EXPECT_LT(r.x, 1034.0f);
        EXPECT_EQ(r.y, 1001.0f);
        EXPECT_GE(r.vy, 1.0f);
        EXPECT_LT(r.vy, 2.0f);
        EXPECT_GE(r.vx, 0.8f - 1e-6f);
        EXPECT_LT(r.vx, 1.2f + 1e-6f);
        EXPECT_FLOAT_EQ(r.gravity, 0.01f);
        EXPECT_EQ(r.lifetime, 900.0f);
        EXPECT_EQ(r.kind, particle_kind::emitted);
        EXPECT_EQ(r.material, kCutWater);
        EXPECT_EQ(r.colour, colour | kParticleEmittedBit);
    }
}

TEST_F(LuaWorldHooksRain, NoRainDeepDownUnderARoofOrBeyondTheList) {
    struct Case {
        int view_y;
        std::string material;
        int count;
        bool roof;
        uint32_t before, after;
    };
    // Depth 1500 is the first without rain, so 1499 leaves the missing material "lava" as the sole
    // reason in the second case. In the last case two slots are free, and 2 of the 20 drops fit.
    for (const Case& c :
         std::vector<Case>{{1500, "water", 20, false, 0, 0},
                           {1499, "lava", 20, false, 0, 0},
                           {1000, "water", 0, false, 0, 0},
                           {1000, "water", 20, true, 0, 0},
                           {1000, "water", 20, false, kParticleRequestsMax - 2, kParticleRequestsMax}}) {
        look_at(0, c.view_y);
        // The whole top row is rewritten for each case, so a roof cannot carry over into the next
        // one.
        for (int x = 0; x < kGridW; ++x) cell(x, c.view_y) = c.roof ? uint32_t(kCutRock) : 0u;
        requests->count = c.before;
        const std::mt19937 start = rng;
        hooks.emit_rain_particles(c.count, 0, c.material, 60, 120, 36, false, false);
        EXPECT_EQ(requests->count, c.after) << c.view_y << " " << c.material << " " << c.count;
        // These cases must stop before the first random draw, or later random results would shift.
        // The roof and full-list cases are not held to that.
        if (c.count == 0 || c.view_y >= 1500 || c.material != "water") {
            EXPECT_EQ(rng, start);
        }
    }
}

// A count past what the request list can hold tries as many drops as it
// holds, with one line for the call: the generator moves as far as for 1,024.
struct ApiBounds : LuaWorldHooksRain {};

TEST_F(ApiBounds, RainDropsStopAtTheRequestList) {
    look_at(0, 1000);
    requests->count = 0;
    const std::mt19937 start = rng;
    // This call at the cap gives the generator state that larger counts must reproduce from the
    // same start.
    rain(kMaxRainDropsPerCall, 0, "water");
    const std::mt19937 after_most = rng;
    for (int count : {100'000'000, 2'147'483'647}) {
        rng = start;
        requests->count = 0;
        // Comparing the whole captured text also proves that the message appears once per call,
        // not once per dropped particle.
        testing::internal::CaptureStderr();
        rain(count, 0, "water");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "GameEmitRainParticles: " + std::to_string(count) + " drops asked for, 1024 tried\n");
        EXPECT_EQ(requests->count, kParticleRequestsMax) << count;
        EXPECT_EQ(rng, after_most) << count;
    }
    // Negative counts, down to the lowest int, which has no positive counterpart, must draw
    // nothing from the generator.
    for (int count : {-100'000'000, int(0x80000000u)}) {
        rng = start;
        rain(count, 0, "water");
        EXPECT_EQ(rng, start) << count;
    }
}

}  // namespace
}  // namespace kr
