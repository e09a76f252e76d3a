// The frame loop's world stages that stand on their own: the far step's
// hand-over to the simulation recording and the KR_HOP schedule.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "core/far_blocks_stage.h"
#include "core/world_streaming_step.h"
#include "gpu/far_map.h"

namespace kr {
namespace {

TEST(FarBlocksStage, RecordingInputsFollowTheStep)
{
    std::vector<uint32_t> map(kFarMapWords, 0);
    FarBlocks far;
    far.map = map.data();
    WorldStore store;
    std::vector<FarCellsUpload> uploads;
    SimulationInputs sim;

    // Before the first step the map has no origin: nothing to place or generate.
    far_recording_inputs(far, uploads, sim);
    EXPECT_FALSE(sim.far_map);
    EXPECT_EQ(sim.far_new_blocks, 0u);

    // A projectile resting 200 cells above the window wants the blocks
    // around it; one of them has stored cells.
    std::vector<uint8_t> projectile(kFProjBytes, 0);
    const float a[4] = {520.f, -200.f, 0.f, 0.f};
    const uint32_t serial = 7;
    std::memcpy(projectile.data(), a, sizeof a);
    std::memcpy(projectile.data() + 60, &serial, 4);
    store.chunks[chunk_key(8, -4)] = std::vector<int32_t>(kChunkCellCount, 0x21);
    far_blocks_step(far, store, 0, 0, 10, projectile.data(), 1);
    far_recording_inputs(far, uploads, sim);

    EXPECT_TRUE(sim.far_map);
    EXPECT_TRUE(sim.far_jobs);
    EXPECT_TRUE(sim.far_resident);
    EXPECT_EQ(sim.far_new_blocks, map[kFarMapNewCount]);
    EXPECT_GE(sim.far_new_blocks, 4u);
    ASSERT_EQ(sim.far_stored.size(), 1u);
    EXPECT_EQ(sim.far_stored[0].cells.size(), kFarBlockBytes);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(sim.far_stored[0].cells.data()),
              store.chunks[chunk_key(8, -4)].data());
    EXPECT_EQ(sim.far_stored[0].slot, far.stored[0].slot);
    EXPECT_TRUE(sim.far_readback_slots.empty());
}

TEST(RegionStep, HopSchedule)
{
    struct Case {
        int frame, every;
        bool back;
        std::optional<double> d;
    };
    const Case cases[] = {
        {0, 10, false, std::nullopt},   // never at frame 0
        {10, 10, false, 512.0},
        {15, 10, false, std::nullopt},
        {20, 10, true, -512.0},         // back and forth: even multiples go left
        {30, 10, true, 512.0},
        {40, 0, false, std::nullopt},   // switched off
        {40, -5, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hop_distance(c.frame, c.every, c.back), c.d) << c.frame << " every " << c.every;
}

}  // namespace
}  // namespace kr
