/*
 * Checks how cave settings are read from biome XML and how a grid of strengths is made from them.
 * read_bitmap_caves fills a BitmapCavesConfig and two flags found in the biome's Lua scripts;
 * generate_caves turns such a config and a seed into a CaveGrid. In an untouched grid each cell is
 * 1, caves lower it and reinforced spots raise it. Single stamps and samples are checked on small
 * grids, and a hash of a generated grid is compared between separate processes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "world/caves.h"
#include "world/world_fixture.h"
#include "world/world_hashes.h"

namespace kr {
namespace {

using test::ScratchArchive;

TEST(Caves, DefaultsTableAndAttributes) {
    // The second biome names a script that defines spawn_items itself and reaches
    // spawn_small_enemies through dofile_once, so both flags depend on following that call. The
    // Other element sits among the structures and must not be counted as one.
    ScratchArchive a({
        {"data/biome/plain.xml", test::bytes_of("<Biome><Topology><BitmapCaves/></Topology></Biome>")},
        {"data/biome/set.xml",
         test::bytes_of(R"(<Biome><Topology lua_script="data/scripts/b.lua"><BitmapCaves size_x="64" size_y="32"
            spawn_percent="0.5" do_beginning_paths="1" cave_strength_max="0.75"><structures>
            <CaveStructure image_file="s.png" count_min="1" count_max="2" aabb_max_x="9" strength_max="0.5"/>
            <Other/></structures></BitmapCaves></Topology></Biome>)")},
        {"data/biome/none.xml", test::bytes_of("<Biome><Topology/></Biome>")},
        {"data/scripts/b.lua", test::bytes_of("dofile_once(\"data/scripts/lib.lua\")\nfunction spawn_items() end")},
        {"data/scripts/lib.lua", test::bytes_of("function spawn_small_enemies(x, y) end")},
    });
    BitmapCavesConfig c;
    // Both start as true, so the false expected for the plain biome has to be written by the call.
    bool enemies = true, items = true;
    ASSERT_TRUE(read_bitmap_caves(a.wak(), "data/biome/plain.xml", c, enemies, items));
    const BitmapCavesConfig d;
    EXPECT_EQ(c.size_x, 512);
    EXPECT_EQ(c.size_y, 256);
    EXPECT_EQ(c.spawn_percent, 0.05f);
    EXPECT_EQ(c.cave_count_min, 50);
    EXPECT_EQ(c.cave_count_max, 100);
    EXPECT_EQ(c.surface_caves_count_min, 7);
    EXPECT_EQ(c.surface_caves_count_max, 12);
    EXPECT_EQ(c.surface_cave_childs_max, 7);
    EXPECT_EQ(c.mountain_count_max, 15);
    EXPECT_EQ(c.mountain_size_max, 10.0f);
    EXPECT_EQ(c.blob_caves_count_min, 20);
    EXPECT_EQ(c.blob_caves_count_max, 55);
    EXPECT_EQ(c.blob_caves_strength_min, 1.5f);
    EXPECT_EQ(c.blob_caves_radius_max, 10.0f);
    EXPECT_FALSE(c.do_beginning_paths);
    EXPECT_TRUE(c.structures.empty());
    EXPECT_FALSE(enemies || items) << "no lua_script";

    ASSERT_TRUE(read_bitmap_caves(a.wak(), "data/biome/set.xml", c, enemies, items));
    EXPECT_EQ(c.size_x, 64);
    EXPECT_EQ(c.size_y, 32);
    EXPECT_EQ(c.spawn_percent, 0.5f);
    EXPECT_TRUE(c.do_beginning_paths);
    EXPECT_EQ(c.cave_strength_max, 0.75f);
    EXPECT_EQ(c.cave_strength_min, d.cave_strength_min);
    ASSERT_EQ(c.structures.size(), 1u);
    EXPECT_EQ(c.structures[0].image_file, "s.png");
    EXPECT_EQ(c.structures[0].count_max, 2);
    EXPECT_EQ(c.structures[0].aabb_max_x, 9);
    EXPECT_TRUE(enemies) << "found through dofile_once";
    EXPECT_TRUE(items);

    // A Topology without BitmapCaves and a file that isn't in the archive both give false.
    EXPECT_FALSE(read_bitmap_caves(a.wak(), "data/biome/none.xml", c, enemies, items));
    EXPECT_FALSE(read_bitmap_caves(a.wak(), "data/biome/missing.xml", c, enemies, items));
}

TEST(Caves, StructureNamePattern) {
    BitmapCavesConfig c;
    c.size_x = 32;
    c.size_y = 32;
    c.cave_count_min = c.cave_count_max = 0;
    // $[1-3] stands for one number drawn from 1 to 3 per placement. With 60 placements all three
    // names get requested, and the fixed seed keeps that repeatable. The second pattern lacks its
    // closing bracket, so it is requested as it is written.
    c.structures.push_back({"data/s_$[1-3].png", 60, 60, 0, 20, 0, 20, 0.2f, 0.4f});
    c.structures.push_back({"data/t_$[1-3.png", 1, 1, 0, 0, 0, 0, 0, 0});
    std::set<std::string> asked;
    CaveStructureLoader loader = [&](const std::string& path, int& w, int& h, std::vector<float>& v) {
        asked.insert(path);
        w = h = 2;
        v.assign(4, 1.0f);
        // The loader refuses one of the images, and generation has to carry on with the rest.
        return path != "data/s_2.png";
    };
    CaveGrid grid;
    generate_caves(grid, c, CaveSeed{cave_seed(7), 7, false, false}, loader, nullptr);
    EXPECT_EQ(asked, (std::set<std::string>{"data/s_1.png", "data/s_2.png", "data/s_3.png", "data/t_$[1-3.png"}));
    bool stamped = false;
    for (float v : grid.values) stamped = stamped || (v >= 0.2f && v <= 0.4f);
    EXPECT_TRUE(stamped) << "a loaded structure with weight 1 sets its strength";
}

TEST(Caves, EmptyCountsAndStamps) {
    BitmapCavesConfig c;
    c.size_x = 40;
    c.size_y = 30;
    c.cave_count_min = c.cave_count_max = 0;
    c.mountain_count_min = c.mountain_count_max = 0;
    c.blob_caves_count_min = c.blob_caves_count_max = 0;
    c.do_beginning_down = true;  // without beginning paths: no effect
    CaveGrid grid;
    generate_caves(grid, c, CaveSeed{1, 1, true, true}, nullptr, nullptr);
    // 40 x 30 gives 1200 cells, and with these counts at zero nothing may touch them.
    ASSERT_EQ(grid.values.size(), 1200u);
    for (float v : grid.values) ASSERT_EQ(v, 1.0f);

    // The last argument turns on the fade near the top. In row 0 the stamp loses all its effect,
    // while in row 25 it reaches its full strength of 0.
    grid.stamp_min(10, 0, 5.0f, 0.0f, true);
    for (float v : grid.values) ASSERT_EQ(v, 1.0f) << "a faded stamp in row 0 lowers nothing";
    grid.stamp_min(10, 25, 3.0f, 0.0f, true);
    EXPECT_EQ(grid.at(10, 25), 0.0f) << "row 25 is not faded";

    // Values lie row by row. Sampling halfway between 0 and 1 in the top row gives 0.5, and (-1,
    // -1) wraps round to (1, 1), the last value. A grid without cells samples as 0.
    CaveGrid g{2, 2, {0.0f, 1.0f, 2.0f, 3.0f}};
    EXPECT_EQ(g.sample(0, 0), 0.0f);
    EXPECT_EQ(g.sample(-1, -1), 3.0f) << "negative coordinates sample the far side";
    EXPECT_EQ(g.sample(0.5f, 0), 0.5f);
    EXPECT_EQ(CaveGrid{}.sample(0.3f, 0.3f), 0.0f);
}

TEST(Caves, SeedAndCarving) {
    // Half of 0xffffffff is 2147483647.5, which truncates to 2147483647, exactly half of
    // 0xfffffffe.
    EXPECT_EQ(cave_seed(0xffffffffu), cave_seed(0xfffffffeu)) << "seeds from 2^31 - 1 up are halved, then truncated";
    EXPECT_NE(cave_seed(1), cave_seed(2));
    BitmapCavesConfig c;
    CaveGrid grid;
    generate_caves(grid, c, CaveSeed{cave_seed(42), 42, false, false}, nullptr, nullptr);
    int carved = 0, reinforced = 0;
    for (float v : grid.values) {
        // Each comparison adds 0 or 1. The limits below are loose lower bounds for a default grid
        // of 512 x 256 = 131072 cells, so they show that both effects occur without fixing their
        // extent.
        carved += v < 0.5f;
        reinforced += v > 1.0f;
    }
    EXPECT_GT(carved, 1000);
    EXPECT_GT(reinforced, 100);
}

TEST(Caves, GridHashIsTheSameInTwoProcesses) {
    char line[64];
    // The text has to match the probe's own output line, including the 16 padded hex digits and
    // the newline.
    std::snprintf(line, sizeof line, "cave %016llx\n", (unsigned long long)test::cave_grid_hash());
    const std::string first = test::run_hash_probe(), second = test::run_hash_probe();
    // Two failed probes would both return empty text and compare as equal, so this comes first.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find(line), std::string::npos);
}

}  // namespace
}  // namespace kr
