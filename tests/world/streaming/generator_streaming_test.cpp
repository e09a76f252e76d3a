// Region streaming over the area generator of a small world: a plan built on
// a worker, packed and switched in; teleports into an empty tile.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "generator_fixture.h"
#include "world/area_generator.h"
#include "world/region_plan_task.h"

namespace kr {
namespace {

// A generator, its pools and the streaming state wired together, with uploads counted instead of
// sent. The order of the members matters: the generator is built from the archive, and the
// streaming state is destroyed before the pools and the generator it uses. The callbacks hold
// this, so the object must stay where it was built.
struct Streamed {
    test::ScratchArchive wak{test::generator_world_files()};
    AreaGenerator gen{wak.wak(), test::generator_materials(), 9};
    PoolResidency pools{1 << 22, 1 << 22, 1 << 16, 64};
    RegionStreaming s;
    uint64_t words_sent = 0;
    Streamed() {
        attach_generator(s, gen, pools);
        s.upload_areas = [this](std::span<const PoolUpload> ups) {
            for (const PoolUpload& u : ups) words_sent += u.words;
        };
        RegionSwitchHooks none;
        // The empty hooks are captured by value because the local ends with the constructor.
        s.region_switch_hook = [this, none](RegionData& d, int x, int y) { return switch_region(s, none, d, x, y); };
    }
};

TEST(Streaming, PlanOnAWorkerIsPackedAndSwitchedIn) {
    Streamed w;
    request_region(w.s, 36, 15, 1, 0);
    testing::internal::CaptureStdout();
    // The deadline keeps a plan that never arrives from hanging the test. The keys become
    // non-empty only at the switch, so the loop covers planning, packing and sending.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (w.s.current_keys.empty() && std::chrono::steady_clock::now() < give_up) {
        poll_region_plan(w.s);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(w.s.current_keys.empty());
    EXPECT_NE(out.find("areas around the tile (36,15): "), std::string::npos) << out;
    EXPECT_EQ(w.s.requested_tile[0], kNoRequest);
    EXPECT_TRUE(w.pools.uploads.empty());
    EXPECT_GT(w.words_sent, 0u);
    EXPECT_EQ(w.pools.shown_pass, w.pools.pass);

    // The same region planned on the main thread packs to the same table.
    RegionPlan plan;
    testing::internal::CaptureStdout();
    w.gen.plan_region(plan, 36, 15, 1);
    testing::internal::GetCapturedStdout();
    RegionData again;
    // The areas are still resident, so they keep their offsets: the table comes out word for word
    // the same and nothing is queued.
    w.gen.pack_region(again, plan, w.pools);
    EXPECT_EQ(again.words, w.s.current_table);
    EXPECT_TRUE(w.pools.uploads.empty());
}

TEST(Streaming, StartRegionIsCurrentAndFullySent) {
    Streamed w;
    testing::internal::CaptureStdout();
    // The start region becomes current at once while its uploads stay queued; start_streaming
    // sends them and marks the pass as shown.
    const RegionData first = start_region(w.s, w.gen, 36, 15);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(w.s.current_table, first.words);
    EXPECT_EQ(w.s.current_keys, first.keys);
    EXPECT_EQ(w.s.lookahead_tile[0], 36);
    EXPECT_FALSE(w.pools.uploads.empty());
    EXPECT_EQ(w.words_sent, 0u);
    start_streaming(w.s);
    EXPECT_TRUE(w.pools.uploads.empty());
    EXPECT_GT(w.words_sent, 0u);
    EXPECT_EQ(w.pools.shown_pass, w.pools.pass);
    // Standing on the start tile asks for nothing.
    LookAhead still;
    // Tile (35, 14) starts at world (0, 0) and a tile is 512 cells wide, so 612 on both axes lies
    // in tile (36, 15).
    still.player_x = (36 - 35) * 512 + 100;
    still.player_y = (15 - 14) * 512 + 100;
    request_look_ahead(w.s, still);
    EXPECT_EQ(w.s.requested_tile[0], kNoRequest);
    // The prefetch runs on its own, so wait for it before the world goes away.
    w.s.prefetch_task.wait();
}

TEST(Streaming, TeleportIntoATileWithoutAreasStays) {
    Streamed w;
    TeleportHooks hooks = teleport_hooks(w.gen, w.pools);
    bool moved = false;
    hooks.move_player = [&](double, double) { moved = true; };
    w.s.current_tile[0] = 36;
    w.s.current_tile[1] = 15;
    testing::internal::CaptureStdout();
    teleport_to(w.s, hooks, (-10 - 35) * 512.0 + 10, (-10 - 14) * 512.0 + 10);  // off the map: no areas near
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("no area around the tile (-10,-10)\n"), std::string::npos) << out;
    // The refusal comes before the player is moved and before the current tile changes.
    EXPECT_FALSE(moved);
    EXPECT_EQ(w.s.current_tile[0], 36);
    EXPECT_EQ(w.s.current_tile[1], 15);
    // Waiting on a future without a task is undefined, hence the check.
    if (w.s.prefetch_task.valid()) w.s.prefetch_task.wait();
}

}  // namespace
}  // namespace kr
