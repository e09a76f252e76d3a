// Deferred spawns per tick: queueing once per cell and file, the view window,
// the nearest first within the budget, holds, parking and waking, kills of
// entities that cannot be parked, and marker tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "area_world_fixture.h"
#include "entities/entity_runtime.h"
#include "entity_test_support.h"
#include "region_table_fixture.h"
#include "world/biome_map.h"
#include "world/deferred_spawns.h"
#include "world/region_step.h"
#include "world/region_streaming.h"

namespace kr {
namespace {

// Positions are in world units, 512 to a tile, with world x 0 at the left edge of tile 35 and y 0
// at the top of tile 14.
SpawnEntry at(double x, double y, const std::string& file = "data/e/bat.xml") { return {file, x, y, {}}; }

// Runs the spawn step against a world made of callbacks, without a GPU. Parking and waking just
// flip the record's flags and keep the parked list in step with them, which is what the step sees
// through parked_ids.
class DeferredSpawnsTick : public ::testing::Test {
protected:
    // The shot differs from the bat by its ProjectileComponent. The fixture's gpu_parkable accepts
    // everything, so this component alone must keep it from being parked.
    std::unique_ptr<Wak> wak = test::make_archive({{"data/e/bat.xml", "<Entity name=\"bat\"/>"},
                                                   {"data/e/shot.xml", "<Entity><ProjectileComponent/></Entity>"}});
    EntityRuntime rt{wak.get(), nullptr};
    DeferredSpawns s;
    std::vector<uint32_t> table = test::region_table_marking({{35, 14}, {36, 14}, {38, 14}});
    std::vector<int> parked;  // the parked-entity map
    int next_slot = 1;
    SpawnWorld world;
    SpawnTick tick;

    void SetUp() override {
        rt.callbacks.on_entity_spawned = [this](int id) { rt.find_entity(id)->gpu_slot = next_slot++; };
        world.entities = &rt;
        // The player is known by id, so a test that needs one has to spawn it first, to get id 1.
        world.player = 1;
        world.gpu_parkable = [](const EntityRecord&) { return true; };
        world.park_entity = [this](int id) {
            EntityRecord* e = rt.find_entity(id);
            e->alive = false;
            e->parked = true;
            parked.push_back(id);
        };
        // Reverses park_entity: both flags and the list have to change together, or the step would
        // see an entity as parked and alive at once.
        world.wake_entity = [this](int id) {
            EntityRecord* e = rt.find_entity(id);
            e->alive = true;
            e->parked = false;
            std::erase(parked, id);
        };
        world.parked_ids = [this] { return parked; };
        tick.current_tile[0] = 35;
        tick.current_tile[1] = 14;
        tick.view_x = 0;
        tick.view_y = 0;
        tick.region_table = &table;
        tick.spawn_millis = 60'000;  // the tests count spawns; a loaded machine must not cut them short
    }
    // The frame number rises before each call, as it would in play. The 12 is the most entities
    // one call may spawn.
    void run(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++tick.frame;
            run_tile_spawn_scripts(s, world, tick, 12);
        }
    }
    // Tile and view move together, 512 units per tile: tile 38 puts the view at x 1536. The
    // player's position stays as it was.
    void go_to_tile(int tx) {
        tick.current_tile[0] = tx;
        tick.view_x = (tx - 35) * 512;
    }
};

TEST_F(DeferredSpawnsTick, QueuedOncePerCellAndFile) {
    queue_deferred_spawns(s, "a@1,1,1,1", {at(10.2, 20.9), at(10.8, 20.1, "data/e/shot.xml")});
    queue_deferred_spawns(s, "b@2,2,2,2", {at(10.7, 20.5), at(-0.5, 513)});
    // The bats at (10.2, 20.9) and (10.7, 20.5) share cell (10, 20) and their file, so the second
    // is dropped although its area differs. The shot in that cell has another file and stays.
    ASSERT_EQ(s.deferred_spawns.size(), 3u);
    EXPECT_EQ(s.deferred_spawns[0].area_key, "a@1,1,1,1");
    // An x of -0.5 rounds down to tile offset -1, giving 34, and a y of 513 is one tile down,
    // giving 15. Truncating towards zero would put the first in tile 35.
    EXPECT_EQ(s.deferred_spawns[2].tile_x, 34);
    EXPECT_EQ(s.deferred_spawns[2].tile_y, 15);
    DeferredSpawns castprobe;
    // With this flag nothing is queued, marker tiles included, and no key is remembered that would
    // block a later entry.
    castprobe.castprobe = true;
    queue_deferred_spawns(castprobe, "a@1,1,1,1", {at(1, 1), at(2, 2, kTileScriptsMarker)});
    EXPECT_TRUE(castprobe.deferred_spawns.empty());
    EXPECT_TRUE(castprobe.queued_spawn_keys.empty());
}

TEST_F(DeferredSpawnsTick, NearestFirstWithinBudgetInsideTheView) {
    tick.player_x = 100;
    tick.player_y = 100;
    std::vector<SpawnEntry> list;
    // Entry 0 lies at x 360 and entry 13 at x 100, on the player, so queue order is the reverse of
    // the order by distance.
    for (int i = 0; i < 14; ++i) list.push_back(at(100 + 20 * (13 - i), 100));  // the last is nearest
    list.push_back(at(8, 100));                                                 // in the tile, in the view's rim
    list.push_back(at(300, 570));                                               // below the inner window
    queue_deferred_spawns(s, "a@35,14,35,14", list);

    // Nothing may spawn in the tick of a region change, nor in the two ticks the hold then lasts.
    tick.region_changed = true;
    run();
    tick.region_changed = false;
    s.spawn_hold = 2;
    run(2);
    for (const DeferredSpawn& r : s.deferred_spawns) ASSERT_EQ(r.entity, 0) << "held";

    run();
    // The budget of 12 goes to the nearest entries, 13 down to 2; entries 0 and 1 have to wait for
    // the next tick.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(s.deferred_spawns[size_t(i)].alive, i >= 2) << i;
    run();
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(s.deferred_spawns[size_t(i)].alive) << i;
    EXPECT_EQ(rt.find_entity(s.deferred_spawns[13].entity)->name, "bat");
    // Both entries outside the inner window still have no entity, though the second tick had
    // budget left.
    EXPECT_EQ(s.deferred_spawns[14].entity, 0);
    EXPECT_EQ(s.deferred_spawns[15].entity, 0);
}

// A tick's spawns stop at its clock budget in play, at their count alone in an automated run, whose result must
// not hang on how busy the machine is. Each spawn here outlasts the budget.
TEST_F(DeferredSpawnsTick, AnAutomatedRunSpawnsByCountNotByTheClock) {
    // This replaces the fixture's callback, so it has to hand out the GPU slots as well as wait.
    rt.callbacks.on_entity_spawned = [this](int id) {
        rt.find_entity(id)->gpu_slot = next_slot++;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    for (const bool automated : {false, true}) {
        // A fresh queue per round, since the remembered keys would drop the same entries the
        // second time.
        DeferredSpawns spawns;
        queue_deferred_spawns(spawns, "a@35,14,35,14", {at(100, 100), at(120, 100), at(140, 100)});
        RegionStreaming streaming;
        streaming.current_tile[0] = 35;
        streaming.current_tile[1] = 14;
        streaming.current_table = table;
        RegionStepFrame f;
        f.frame = 1;
        f.player_x = 100;
        f.player_y = 100;
        f.automated = automated;
        // This goes through run_region_step because the automated flag belongs to its frame data,
        // not to the spawn step called elsewhere.
        run_region_step(streaming, spawns, world, f);
        const auto alive = std::count_if(spawns.deferred_spawns.begin(), spawns.deferred_spawns.end(),
                                         [](const DeferredSpawn& r) { return r.alive; });
        // The first spawn already takes 5 ms and uses up the time in play, so the count stops at
        // 1. In an automated run all three fit within the count limit.
        EXPECT_EQ(alive, automated ? 3 : 1) << (automated ? "automated" : "in play");
    }
}

TEST_F(DeferredSpawnsTick, ParkedWhenFarWokenWhenBackKilledWhenNotParkable) {
    queue_deferred_spawns(s, "a@35,14,35,14", {at(100, 100), at(200, 100, "data/e/shot.xml")});
    // The player must be the first entity spawned here, because the fixture's world expects it
    // under id 1.
    ASSERT_EQ(rt.spawn_from_xml("data/e/bat.xml", 300, 100, 1, true, nullptr), 1);  // the player
    // The stray has no spawn record, yet it is parked and woken like the others. The child next to
    // it is left alone because it has a parent.
    const int stray = rt.spawn_from_xml("data/e/bat.xml", 400, 100, 0, true, nullptr);
    const int child = rt.spawn_from_xml("data/e/bat.xml", 410, 100, 0, true, nullptr);
    rt.find_entity(child)->parent = stray;
    run();
    // These references point into the queue and stay usable because nothing more is queued in this
    // test.
    DeferredSpawn& bat = s.deferred_spawns[0];
    DeferredSpawn& shot = s.deferred_spawns[1];
    ASSERT_TRUE(bat.alive && shot.alive);
    const int bat_id = bat.entity, shot_id = shot.entity;

    go_to_tile(38);  // three tiles away
    // The change is flagged for the move away. The way back below runs without it, and waking
    // works all the same.
    tick.region_changed = true;
    run();
    tick.region_changed = false;
    EXPECT_TRUE(bat.parked);
    EXPECT_FALSE(bat.alive);
    EXPECT_EQ(parked, (std::vector<int>{stray, bat_id}));
    // Clearing the entity, without finishing the record, is what lets the shot spawn again later.
    EXPECT_EQ(shot.entity, 0) << "a projectile is not parked but killed";
    EXPECT_FALSE(rt.is_alive(shot_id));
    // The flag must be down again after the tick. A kill by the streaming leaves its record open,
    // while the outside kill at the end of this test finishes it.
    EXPECT_FALSE(s.streaming_kill);
    EXPECT_TRUE(rt.is_alive(1) && rt.is_alive(child)) << "the player and children stay";

    go_to_tile(35);
    run();
    EXPECT_TRUE(bat.alive);
    EXPECT_FALSE(bat.parked);
    EXPECT_EQ(bat.entity, bat_id) << "woken, not spawned again";
    EXPECT_TRUE(rt.is_alive(bat_id) && rt.is_alive(stray));
    EXPECT_TRUE(parked.empty());
    EXPECT_TRUE(shot.alive);
    EXPECT_NE(shot.entity, shot_id) << "spawned afresh";

    // An entity destroyed by someone else finishes its record.
    rt.kill_entity(bat_id);
    run();
    // The record does not spawn a new bat, although its tile is in view.
    EXPECT_TRUE(bat.done);
}

TEST(DeferredSpawnMarkers, TileScriptsRunOnceWhenNext) {
    test::ScratchArchive archive(test::area_world_files());
    BiomeMap map(archive.wak(), "data/biome/_biomes_all.xml");
    EntityRuntime rt{&archive.wak(), nullptr};
    DeferredSpawns s;
    SpawnWorld world;
    world.entities = &rt;
    world.archive = &archive.wak();
    world.biome_map = &map;
    world.seed = 3;
    // The answer is fixed, and the dash turns up as the perk index at the end of the expected log
    // line.
    world.global_value = [](const std::string&) { return std::string("-"); };
    std::vector<uint32_t> table = test::region_table_marking({{35, 14}});
    SpawnTick tick;
    // The first marker, at x 256, belongs to tile 35, so the run starts two tiles away from it.
    tick.current_tile[0] = 37;
    tick.current_tile[1] = 14;
    tick.region_table = &table;
    queue_deferred_spawns(s, "wangland@35,14,36,14", {{kTileScriptsMarker, 256, 256, {}}});
    // -35 * 512 + 5 lies just inside tile 0, which has no biome in this map.
    queue_deferred_spawns(s, "none@0,0,0,0", {{kTileScriptsMarker, -35 * 512 + 5, 256, {}}});

    run_tile_spawn_scripts(s, world, tick, 12);
    EXPECT_FALSE(s.deferred_spawns[0].done) << "two tiles away";
    EXPECT_EQ(s.deferred_spawns.size(), 2u);

    // One tile away is near enough for the scripts to run.
    tick.current_tile[0] = 36;
    tick.log = true;
    testing::internal::CaptureStdout();
    run_tile_spawn_scripts(s, world, tick, 12);
    const std::string log = testing::internal::GetCapturedStdout();
    tick.log = false;
    EXPECT_TRUE(s.deferred_spawns[0].done);
    ASSERT_EQ(s.tile_script_cache.count({35, 14}), 1u);
    const std::vector<SpawnEntry>& live = s.tile_script_cache.at({35, 14});
    ASSERT_FALSE(live.empty());
    // The scripts' entities are appended after the two markers, which keep their places; the first
    // one is marked done, not removed.
    ASSERT_EQ(s.deferred_spawns.size(), 2 + live.size());
    for (size_t i = 2; i < s.deferred_spawns.size(); ++i) {
        // The new entries take over the marker's area key, and none of them is another marker, so
        // running a tile can't queue itself again.
        EXPECT_EQ(s.deferred_spawns[i].area_key, "wangland@35,14,36,14");
        EXPECT_NE(s.deferred_spawns[i].file, kTileScriptsMarker);
    }
    char want[160];
    std::snprintf(want, sizeof want,
                  "frame 0: the spawn scripts of tile (35, 14) run: %zu entities, TEMPLE_NEXT_PERK_INDEX now -\n",
                  live.size());
    EXPECT_EQ(log, want);
    EXPECT_FALSE(s.deferred_spawns[1].done) << "the far marker still waits";

    // A tile without biome stores an empty list and is not tried again.
    tick.current_tile[0] = 1;
    run_tile_spawn_scripts(s, world, tick, 12);
    EXPECT_TRUE(s.deferred_spawns[1].done);
    // The stored empty list tells a tile that was tried and gave nothing from one that was never
    // tried.
    EXPECT_TRUE(s.tile_script_cache.at({0, 14}).empty());
}

}  // namespace
}  // namespace kr
