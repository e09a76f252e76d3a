// Chunk spawn scripts of one tile: errors, pixel spawns from the wang map,
// scene markers, shared state and the memo across threads.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "area_world_fixture.h"
#include "lua/script_loading.h"
#include "world/biome_map.h"
#include "world/chunk_scripts.h"

namespace kr {
namespace {

// Runs the spawn scripts of single map tiles in the small fixture world and checks what they
// record. The return value tells whether the tile has a biome, the result's error text carries
// script failures, and the spawn records, call counts and shared-state flag describe what ran.
// Later tests go through the memo, where equal requests must share one result object, and through
// the helper that spreads indices over threads. The archive is declared before the map because the
// map is read from it.
class ChunkScripts : public ::testing::Test {
protected:
    test::ScratchArchive wak{test::area_world_files()};
    BiomeMap map{wak.wak(), "data/biome/_biomes_all.xml"};
};

TEST_F(ChunkScripts, NoBiomeAndFailingScripts) {
    ChunkSpawnResult out;
    std::string error;
    EXPECT_FALSE(run_chunk_scripts(wak.wak(), map, 7, 0, 3, out, &error, true, true));
    EXPECT_EQ(error, "no biome at this chunk");
    // Column 200 lies outside the 38-column map and fails like a cell without a biome; the error
    // pointer may be null.
    EXPECT_FALSE(run_chunk_scripts(wak.wak(), map, 7, 200, 3, out, nullptr, true, true));

    // A script that does not parse does not fail the call: it returns true with the biome set, and
    // the failure is reported in out.error.
    ASSERT_TRUE(run_chunk_scripts(wak.wak(), map, 7, 37, 14, out, &error, true, true));
    EXPECT_FALSE(out.error.empty());
    EXPECT_TRUE(out.spawn_records.empty());
    EXPECT_EQ(out.biome->name, "broken");
}

TEST_F(ChunkScripts, WangPixelsAndSceneMarkers) {
    ChunkSpawnResult out;
    ASSERT_TRUE(run_chunk_scripts(wak.wak(), map, 7, 35, 14, out, nullptr, true, true));
    EXPECT_TRUE(out.error.empty()) << out.error;
    EXPECT_EQ(out.image_w, 102);
    EXPECT_EQ(out.image_h, 52);
    EXPECT_GT(out.spawn_calls["spawn_small_enemies"], 0);
    int bats = 0, flasks = 0, scenes = 0;
    for (const SpawnRecord& r : out.spawn_records) {
        if (r.kind == 3) ++scenes;
        if (r.file == "data/entities/bat.xml") {
            ++bats;
            EXPECT_EQ(std::fmod(r.x + 5, 10.0), 0.0);  // wang pixel spawns sit on the 10-cell grid
        }
        // Tile 35, 14 starts at world 0, 0, so init places the room at 100, 40. The script's
        // fractions 0.25 and 0.75 must arrive unrounded.
        if (r.file == "data/entities/flask.xml") {
            ++flasks;
            EXPECT_EQ(r.x, 0 + 100 + 1 + 0.25);  // the marker at column 1, row 1 of the scene
            EXPECT_EQ(r.y, 0 + 40 + 1 + 0.75);
        }
    }
    EXPECT_EQ(bats, out.spawn_calls["spawn_small_enemies"]);
    EXPECT_EQ(flasks, 1);
    EXPECT_EQ(scenes, 1);
    EXPECT_FALSE(out.touched_shared);

    ChunkSpawnResult plain;
    ASSERT_TRUE(run_chunk_scripts(wak.wak(), map, 7, 35, 14, plain, nullptr, false, true));
    // count() leaves the map alone, where operator[] would insert a zero entry for the absent
    // name.
    EXPECT_EQ(plain.spawn_calls.count("spawn_items"), 0u);  // markers off
}

// A biome script that a mod appended to runs under the callback budget: the
// mod's endless init costs the tile its error, naming the mod, and the wang
// pixels' spawn calls still run.
TEST(ModBudget, ChunkScriptsThatRunModTextAreBudgeted) {
    test::ScratchArchive wak{test::area_world_files(
        {{"mods/kr_loop/files/endless.lua", test::bytes_of("function init(x, y, w, h) while true do end end")}})};
    BiomeMap map{wak.wak(), "data/biome/_biomes_all.xml"};
    append_mod_lua_file("data/scripts/wangland.lua", "mods/kr_loop/files/endless.lua");
    ChunkSpawnResult out;
    const bool ran = run_chunk_scripts(wak.wak(), map, 7, 35, 14, out, nullptr, true, true);
    // Appends outlive this test's archive and map, so they are cleared before the ASSERT, which
    // would return early and leave the endless init to later tests.
    set_mod_lua_file_appends("data/scripts/wangland.lua", {});
    ASSERT_TRUE(ran);
    EXPECT_EQ(out.error, "mod kr_loop: callback init ran too long");
    EXPECT_GT(out.spawn_calls["spawn_small_enemies"], 0);
}

// The script writes a global and then loads an entity. The write sets touched_shared, and the load
// after it must still be recorded.
TEST_F(ChunkScripts, GlobalsMarkTheTrial) {
    ChunkSpawnResult out;
    ASSERT_TRUE(run_chunk_scripts(wak.wak(), map, 7, 37, 15, out, nullptr, true, true));
    EXPECT_TRUE(out.touched_shared);
    ASSERT_EQ(out.spawn_records.size(), 1u);
}

TEST_F(ChunkScripts, TwoThreadsShareOneRun) {
    TileScriptsFuture a, b;
    std::thread t1([&] { a = tile_scripts_of(wak.wak(), map, 4242, 36, 14, true); });
    std::thread t2([&] { b = tile_scripts_of(wak.wak(), map, 4242, 36, 14, true); });
    t1.join();
    t2.join();
    ASSERT_TRUE(a.get()->ran);
    // Comparing addresses shows that both threads got the same stored run; two separate runs with
    // equal contents would fail here.
    EXPECT_EQ(a.get().get(), b.get().get());
    EXPECT_EQ(tile_scripts_of(wak.wak(), map, 4242, 36, 14, false).get().get(), a.get().get());
    // Column 0 has no biome: the future still yields a result object, with ran false.
    EXPECT_FALSE(tile_scripts_of(wak.wak(), map, 4242, 0, 2, true).get()->ran);
}

TEST(ChunkScriptThreads, GatherRunsEveryIndexOnce) {
    for (size_t count : {size_t(0), size_t(1), size_t(40)}) {
        // The counters are atomic because callbacks may arrive on several threads at once.
        std::vector<std::atomic<int>> hits(count);
        std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> only_caller{true};
        gather_tile_scripts(count, [&](size_t i) {
            ++hits[i];
            if (std::this_thread::get_id() != caller) only_caller = false;
        });
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(hits[i].load(), 1) << count << " " << i;
        // A single index must run on the calling thread; for 40 the test leaves open which threads
        // do the work.
        if (count == 1) {
            EXPECT_TRUE(only_caller);
        }
        EXPECT_EQ(tile_script_threads_running(), 0);
    }
}

}  // namespace
}  // namespace kr
