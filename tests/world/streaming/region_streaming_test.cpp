/*
 * Follows a region from the request for its tile to the table switch. Polling starts a plan,
 * collects it and stages the packed region; the queued uploads then leave in batches, and the old
 * table stays current until the last one is sent. A teleport does all of this within one call.
 * Callbacks that record their arguments stand in for the GPU, the plan worker and the player, so
 * the tests can run each step by hand and check its order.
 */
#include "world/region_streaming.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

#include "region_table_fixture.h"
#include "world/world_store.h"

namespace kr {
namespace {

struct SentUploads {
    std::vector<std::vector<uint32_t>> batches;  // words of each upload, per flush
    // The sink holds this, so the recorder must outlive it and must not move.
    AreaUploadSink sink() {
        return [this](std::span<const PoolUpload> ups) {
            // Opens a batch on each call, so the number of batches is also the number of flushes
            // that sent something.
            auto& b = batches.emplace_back();
            for (const PoolUpload& u : ups) b.push_back(u.words);
        };
    }
};

// A flush takes the first upload whatever its size and goes on while the sum fits the budget. a
// and b together, 1,200,000 words, do not fit; b and c, 600,010, do. c would also have fitted
// beside a, but it stays behind b because the queue order is kept.
TEST(Streaming, FlushTakesTheFirstUploadThenWhatFitsTheBudget) {
    PoolResidency r(4000000, 100, 100, 1);
    const std::vector<uint32_t> big(600000), small(10), huge(1100000);
    r.begin_pass();
    r.acquire_field("a", big);
    r.acquire_field("b", big);
    r.acquire_field("c", small);
    r.acquire_field("d", huge);
    r.acquire_field("e", small);
    SentUploads sent;
    flush_area_uploads(&r, kSwitchUploadWords, sent.sink());
    flush_area_uploads(&r, kSwitchUploadWords, sent.sink());
    flush_area_uploads(&r, kSwitchUploadWords, sent.sink());  // larger than the budget: goes alone
    EXPECT_EQ(sent.batches, (std::vector<std::vector<uint32_t>>{{600000}, {600000, 10}, {1100000}}));
    flush_area_uploads(&r, kAllAreaUploads, sent.sink());
    EXPECT_EQ(sent.batches.back(), (std::vector<uint32_t>{10}));
    EXPECT_TRUE(r.uploads.empty());
    flush_area_uploads(&r, kAllAreaUploads, sent.sink());  // nothing queued: no call
    // Without a pool the flush does nothing, so the count below stays at four.
    flush_area_uploads(nullptr, kAllAreaUploads, sent.sink());
    EXPECT_EQ(sent.batches.size(), 4u);
}

// The engine's side of a switch, recorded.
struct SwitchFixture {
    // The first size leaves room for planes of millions of words, so the tests can exceed the
    // upload budget without filling the pool.
    PoolResidency residency{4000000, 100, 100, 4};
    SentUploads sent;
    std::vector<std::vector<uint32_t>> tables_uploaded;
    std::vector<std::string> queued;
    // Covers a single tile, the world cells 0 .. 511 on both axes.
    const std::vector<uint32_t> region = test::region_table_marking({{35, 14}});
    std::vector<int32_t> view = std::vector<int32_t>(kViewW * kViewH, 9);
    WorldStore store;
    RegionSwitchHooks hooks;
    RegionStreaming s;

    SwitchFixture() {
        s.residency = &residency;
        s.upload_areas = sent.sink();
        s.current_table = region;
        s.current_keys = {"old@35,14,35,14"};
        store.generated_world = true;
        // The store looks through this pointer at whichever table is current. A switch therefore
        // has to store the view before it replaces the table, or the cells would be filtered by
        // the new coverage.
        store.region_table = &s.current_table;
        hooks.store = &store;
        hooks.upload_table = [this](const std::vector<uint32_t>& t) { tables_uploaded.push_back(t); };
        // Reports a window at (0, 0) whose cells all hold 9, a value the tests can find again in
        // the store.
        hooks.view_readback = [this](int& vx, int& vy) {
            vx = 0;
            vy = 0;
            return view.data();
        };
        hooks.queue_spawns = [this](const std::string& key, const std::vector<SpawnEntry>& list) {
            queued.push_back(key + ":" + std::to_string(list.size()));
        };
        s.region_switch_hook = [this](RegionData& d, int x, int y) { return switch_region(s, hooks, d, x, y); };
    }
};

TEST(Streaming, StagedSwitchWaitsForItsLastUpload) {
    SwitchFixture f;
    const std::vector<uint32_t> plane(600000);
    // The pass must begin before the areas are acquired, since it is what marks them as used by
    // the new table.
    f.residency.begin_pass();
    f.residency.acquire_field("a@36,14,36,14", plane);
    f.residency.acquire_field("b@37,14,37,14", plane);
    f.residency.acquire_material("b@37,14,37,14", std::vector<uint32_t>(7));
    RegionData data{{1, 2, 3}, {"a@36,14,36,14", "b@37,14,37,14"}, {}};
    data.spawns["b@37,14,37,14"] = {SpawnEntry{"data/entities/props/crate.xml", 1, 2, {}}};
    // An empty list under a key the region does not contain: it must not reach the spawn queue.
    data.spawns["z@0,0,0,0"] = {};
    ASSERT_TRUE(apply_region(f.s, data, 36, 14));
    EXPECT_TRUE(f.s.pending_switch.pending);

    int polls = 0;
    testing::internal::CaptureStdout();
    // The limit of ten polls ends the loop if the switch never comes.
    while (f.s.pending_switch.pending && polls < 10) {
        EXPECT_EQ(f.s.current_table, f.region) << "poll " << polls;  // the old table stays meanwhile
        EXPECT_TRUE(f.tables_uploaded.empty());
        finish_region_switch(f.s, false);
        ++polls;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(polls, 2);
    // The second plane does not fit beside the first, so it goes with the next batch, together
    // with the 7 material words: 600,007 in all.
    EXPECT_EQ(f.sent.batches, (std::vector<std::vector<uint32_t>>{{600000}, {600000, 7}}));
    EXPECT_EQ(f.tables_uploaded, (std::vector<std::vector<uint32_t>>{{1, 2, 3}}));
    EXPECT_EQ(f.s.current_table, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(f.s.current_keys, (std::vector<std::string>{"a@36,14,36,14", "b@37,14,37,14"}));
    EXPECT_EQ(out, "areas around the tile (36,14): a@36,14,36,14 b@37,14,37,14\n");
    EXPECT_EQ(f.s.current_tile[0], 36);
    EXPECT_TRUE(f.s.region_changed);
    EXPECT_EQ(f.queued, (std::vector<std::string>{"b@37,14,37,14:1"}));
    // The view was stored under the old table: only tile (35, 14) is kept.
    EXPECT_EQ(chunk_cell_at(f.store.chunks, 100, 100), 9);
    // Chunk (8, 0) starts at x 512, in tile (36, 14). The view covered it, but the old table did
    // not.
    EXPECT_EQ(f.store.chunks.count(chunk_key(8, 0)), 0u);
    // The switched-in table's pass is the one the GPU reads now.
    EXPECT_EQ(f.residency.shown_pass, f.residency.pass);
}

TEST(Streaming, UnchangedOrEmptyRegionsAreNotStaged) {
    SwitchFixture f;
    const std::vector<uint32_t> plane(10);
    f.residency.begin_pass();
    f.residency.acquire_field("gone", plane);
    // The new pass does not use the area acquired in the one before, which makes it free to evict.
    f.residency.begin_pass();

    // The same words and keys as the current region: the tile is updated, but there is nothing to
    // stage.
    RegionData same{f.region, f.s.current_keys, {}};
    EXPECT_TRUE(apply_region(f.s, same, 35, 15));
    EXPECT_FALSE(f.s.pending_switch.pending);
    EXPECT_EQ(f.s.current_tile[1], 15);
    EXPECT_EQ(f.residency.entries.count("f:gone"), 0u);  // evicted all the same

    RegionData none;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(apply_region(f.s, none, 40, 20));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no area around the tile (40,20)\n");
    // The current tile moves even though the region is refused and the old table stays. A teleport
    // into an empty tile differs: it keeps the tile too.
    EXPECT_EQ(f.s.current_tile[0], 40);
    EXPECT_FALSE(f.s.pending_switch.pending);
    EXPECT_EQ(f.s.current_table, f.region);
}

TEST(Streaming, EvictingPackSendsEverythingAtOnce) {
    SwitchFixture f;
    // Set by hand in place of a pack that ran out of room. The flag has to survive begin_pass, and
    // apply_region clears it once everything is sent.
    f.residency.evicted = true;
    f.residency.begin_pass();
    f.residency.acquire_field("a", std::vector<uint32_t>(900000));
    f.residency.acquire_field("b", std::vector<uint32_t>(900000));
    RegionData data{{5}, {"a"}, {}};
    apply_region(f.s, data, 36, 14);
    EXPECT_FALSE(f.residency.evicted);
    EXPECT_TRUE(f.residency.uploads.empty());
    // 1,800,000 words in a single batch, far more than a budgeted flush would put together.
    ASSERT_EQ(f.sent.batches.size(), 1u);
    EXPECT_EQ(f.sent.batches[0].size(), 2u);
    testing::internal::CaptureStdout();
    finish_region_switch(f.s, false);  // nothing left to send: switches at once
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(f.s.current_table, (std::vector<uint32_t>{5}));
}

TEST(Streaming, LookAheadRequestsOnlyWhenItsTileChanges) {
    RegionStreaming s;
    // The tile the player already stands in, as (256, 256) lies in tile (35, 14), so the first
    // look asks for nothing.
    s.lookahead_tile[0] = 35;
    s.lookahead_tile[1] = 14;
    LookAhead still;
    still.player_x = 256;
    still.player_y = 256;
    request_look_ahead(s, still);
    EXPECT_EQ(s.requested_tile[0], kNoRequest);

    LookAhead moving = still;
    moving.velocity_x = 4;  // 160 cells ahead: still tile 35
    request_look_ahead(s, moving);
    EXPECT_EQ(s.requested_tile[0], kNoRequest);
    moving.player_x = 400;  // 560: tile 36
    request_look_ahead(s, moving);
    EXPECT_EQ(s.requested_tile[0], 36);
    EXPECT_EQ(s.requested_tile[1], 14);
    // The direction is the sign of the movement on each axis, not the velocity itself.
    EXPECT_EQ(s.requested_dir[0], 1);
    EXPECT_EQ(s.requested_dir[1], 0);
    // Moving right from column 36 gives the columns 4 and 5 tiles ahead, each with the row above
    // and the row below.
    EXPECT_EQ(tiles_ahead(36, 14, 1, 0),
              (std::vector<std::pair<int, int>>{{40, 13}, {40, 14}, {40, 15}, {41, 13}, {41, 14}, {41, 15}}));
    EXPECT_EQ(tiles_ahead(36, 14, 1, 1),
              (std::vector<std::pair<int, int>>{{40, 18}, {40, 18}, {40, 18}, {41, 19}, {41, 19}, {41, 19}}));
    EXPECT_TRUE(tiles_ahead(36, 14, 0, 0).empty());

    // An automated run looks at the view centre, the free camera ahead of its scroll.
    LookAhead automated;
    automated.automated = true;
    automated.view_x = 1024;
    request_look_ahead(s, automated);
    // The left edge of the view, 1024, lies in tile 37; its centre is half a window further right,
    // in tile 38.
    EXPECT_EQ(s.requested_tile[0], 38);
    EXPECT_EQ(s.requested_dir[0], 0);
    LookAhead camera = automated;
    camera.free_camera = true;
    // The scroll to the left takes the point looked at back over the tile border at x 1536, into
    // tile 37.
    camera.scroll_x = -16;
    request_look_ahead(s, camera);
    EXPECT_EQ(s.requested_tile[0], 37);
    EXPECT_EQ(s.requested_dir[0], -1);
}

}  // namespace
}  // namespace kr

namespace kr {
namespace {

// The order of the calls is part of the contract: the region is packed first, and the player moves
// only if it has areas.
TEST(Streaming, TeleportSwitchesAtOnceOrLeavesEverythingWhenTheTileIsEmpty) {
    SwitchFixture f;
    std::vector<std::string> calls;
    TeleportHooks t;
    std::vector<std::string> prefetched;  // written on the prefetch thread, read after waiting for it
    f.s.prefetch_rings = [&](int x, int y) { prefetched.push_back(std::to_string(x) + "," + std::to_string(y)); };
    t.plan_and_pack = [&](int x, int y) {
        calls.push_back("pack " + std::to_string(x) + "," + std::to_string(y));
        RegionData d;
        // Column 37 alone has an area; other tiles return an empty region, which is how an empty
        // tile is reported.
        if (x == 37) {
            f.residency.begin_pass();
            f.residency.acquire_field("far@37,14,37,14", std::vector<uint32_t>(3000000));
            d.words = {7, 7};
            d.keys = {"far@37,14,37,14"};
        }
        return d;
    };
    t.move_player = [&](double x, double y) {
        calls.push_back("move " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    };
    f.s.current_tile[0] = 35;
    f.s.current_tile[1] = 14;

    testing::internal::CaptureStdout();
    // 1100.4 / 512 is 2.1, so the column is 35 + 2 = 37.
    teleport_to(f.s, t, 1100.4, 20);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "areas around the tile (37,14): far@37,14,37,14\nteleported to (1100, 20)\n");
    EXPECT_EQ(calls, (std::vector<std::string>{"pack 37,14", "move 1100,20"}));
    // The wait also makes the names written by the prefetch thread visible here, and it must come
    // before they are read.
    f.s.prefetch_task.wait();
    EXPECT_EQ(f.s.current_table, (std::vector<uint32_t>{7, 7}));  // all 3,000,000 words sent in one go
    EXPECT_TRUE(f.residency.uploads.empty());

    calls.clear();
    testing::internal::CaptureStdout();
    // -5000 / 512 is -9.8 and rounds down to -10, so the column is 25; rounding toward zero would
    // give 26.
    teleport_to(f.s, t, -5000, 20);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no area around the tile (25,14)\n");
    EXPECT_EQ(calls, (std::vector<std::string>{"pack 25,14"}));
    f.s.prefetch_task.wait();
    // The rings around the empty tile are prefetched as well, although the teleport itself was
    // refused.
    EXPECT_EQ(prefetched, (std::vector<std::string>{"37,14", "25,14"}));
    EXPECT_EQ(f.s.current_tile[0], 37);
    EXPECT_EQ(f.s.current_table, (std::vector<uint32_t>{7, 7}));

    // Without a function to plan and pack, a teleport returns with the tile unchanged.
    TeleportHooks none;  // no generated world
    teleport_to(f.s, none, 0, 0);
    EXPECT_EQ(f.s.current_tile[0], 37);
}

}  // namespace
}  // namespace kr

namespace kr {
namespace {

// Plans whose tasks the test finishes by hand.
struct PlanFixture {
    SwitchFixture f;
    std::vector<std::string> started;
    // One promise for each started plan, in the same order as the started list. A promise keeps
    // its link to its future when the vector grows and moves it.
    std::vector<std::promise<PackRegion>> promises;
    PlanFixture() {
        f.s.start_plan = [this](int x, int y, int dx, int dy) {
            started.push_back(std::to_string(x) + "," + std::to_string(y) + " dir " + std::to_string(dx) + "," +
                              std::to_string(dy));
            return promises.emplace_back().get_future();
        };
    }
    // A plan's result is a function that builds the region, not the region itself, so packing is
    // left to the side that collects the plan.
    void finish(std::size_t plan, int tile_x) {
        promises[plan].set_value([tile_x] {
            return RegionData{{uint32_t(tile_x)}, {"area@" + std::to_string(tile_x)}, {}};
        });
    }
};

TEST(Streaming, PollAppliesOnlyThePlanOfTheRequestedTile) {
    PlanFixture p;
    RegionStreaming& s = p.f.s;
    int clock_resets = 0;
    // Counts the plans that were applied: a dropped plan must leave the clock alone.
    s.reset_clock = [&] { ++clock_resets; };
    poll_region_plan(s);
    EXPECT_TRUE(p.started.empty());  // no request open

    request_region(s, 36, 14, 1, 0);
    poll_region_plan(s);
    ASSERT_EQ(p.started, (std::vector<std::string>{"36,14 dir 1,0"}));
    // The promise has no value yet, so a poll that waited for it would hang here.
    poll_region_plan(s);  // still running: nothing waits, nothing new starts
    EXPECT_EQ(p.started.size(), 1u);

    // The request moves on while the plan runs: the stale plan is dropped
    // and the new one starts in the same poll.
    request_region(s, 37, 14, 1, 0);
    // Completed only after the request has moved to tile 37, which is what makes this result
    // stale.
    p.finish(0, 36);
    poll_region_plan(s);
    EXPECT_EQ(p.started, (std::vector<std::string>{"36,14 dir 1,0", "37,14 dir 1,0"}));
    EXPECT_FALSE(s.pending_switch.pending);
    EXPECT_EQ(clock_resets, 0);

    p.finish(1, 37);
    testing::internal::CaptureStdout();
    poll_region_plan(s);  // staged: nothing to upload, so the next poll switches
    EXPECT_TRUE(s.pending_switch.pending);
    // The request closes when its plan is staged, not at the switch, so the polls in between start
    // no second plan.
    EXPECT_EQ(s.requested_tile[0], kNoRequest);
    EXPECT_EQ(clock_resets, 1);
    poll_region_plan(s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "areas around the tile (37,14): area@37\n");
    EXPECT_EQ(s.current_table, (std::vector<uint32_t>{37}));
    EXPECT_EQ(p.started.size(), 2u);  // the request is closed

    // A plan that failed on its worker fails the poll that collects it.
    request_region(s, 38, 14, 0, 0);
    poll_region_plan(s);
    // This is the third plan. It exists only because the poll above started it; the request alone
    // starts nothing.
    p.promises[2].set_exception(std::make_exception_ptr(std::runtime_error("area x: broken")));
    EXPECT_THROW(poll_region_plan(s), std::runtime_error);
    // The flag must be cleared even when collecting throws, because a plan marked as running keeps
    // new ones from starting.
    EXPECT_FALSE(s.plan_running);
}

}  // namespace
}  // namespace kr
