// The area builder: terrain picture, spawn colours, tile-script spawns and
// their repeats, the scene grid's codes, background and profile lines.
#include <gtest/gtest.h>

#include <sstream>

#include "area_world_fixture.h"
#include "data/material_table.h"
#include "switch_guard.h"
#include "world/area_build.h"
#include "world/biome_map.h"
#include "world/pixel_scenes.h"
#include "world/world_switches.h"

namespace kr {
namespace {

// Builds areas from a small scratch archive and checks what comes out. The material table is
// parsed once, on the first call, and then shared, so the tests may only read it. The AreaBuilder
// fixture supplies the archive, and build_area gets both along with a tile picked for the case.
// The test of repeats calls add_area_spawn directly with its own output, and the last test makes
// an archive that lacks one file. World switches are set through guards that live only as long as
// one build.
const MaterialTable& materials() {
    static const MaterialTable table = [] {
        MaterialTable t;
        t.load(R"(<Materials>
          <CellData name="air" wang_color="ff0a0a0a" />
          <CellData name="rock" cell_type="solid" wang_color="ff808080" />
        </Materials>)");
        return t;
    }();
    return table;
}

class AreaBuilder : public ::testing::Test {
protected:
    // The test framework makes a new fixture for each test, so every test starts with its own
    // archive.
    test::ScratchArchive wak{test::area_world_files()};
};

TEST_F(AreaBuilder, RepeatedSpawnsOfOneFileAtEqualFloors) {
    BiomeMap map(wak.wak(), "data/biome/_biomes_all.xml");
    AreaBuild out;
    SceneContext ctx{wak.wak(), materials(), map, 1, out};
    // Repeats are compared by file and floored position: (10.2, 5.9) and (10.7, 5.1) both give
    // (10, 5), so the second bat is dropped. The rat differs by file and the last bat by its floor
    // of 11, so both stay.
    add_area_spawn(ctx, "data/entities/bat.xml", 10.2, 5.9, {});
    add_area_spawn(ctx, "data/entities/bat.xml", 10.7, 5.1, {});
    add_area_spawn(ctx, "data/entities/rat.xml", 10.7, 5.1, {});
    add_area_spawn(ctx, "data/entities/bat.xml", 11.0, 5.1, {});
    ASSERT_EQ(out.spawns.size(), 3u);
    EXPECT_EQ(out.spawns[0].x, 10.2);  // unrounded
    EXPECT_EQ(out.spawns[1].file, "data/entities/rat.xml");
}

TEST_F(AreaBuilder, BuildsTheWangArea) {
    const AreaBuild a = build_area(wak.wak(), materials(), 77, 36, 14);
    EXPECT_EQ(a.name, "wangland");
    // Tile 36 was asked for, yet the area starts at 35: the tile only has to lie in the area, not
    // at its corner.
    EXPECT_EQ(a.rect[0], 35);
    EXPECT_EQ(a.rect[2], 36);
    EXPECT_EQ(a.terrain.width, 102);
    EXPECT_EQ(a.terrain.height, 52);
    EXPECT_EQ(a.origin_x, 0.0);
    EXPECT_EQ(a.origin_y, -8.0);
    EXPECT_TRUE(a.spawn_colours.count(0xff0000u));  // a default spawn row
    EXPECT_EQ(a.background_w, 2);
    EXPECT_EQ(a.background[1], 0x80445566u);

    // The tile that wrote a global: one deferred run at its centre, none of its entities.
    int deferred = 0;
    for (const SpawnEntry& s : a.spawns) {
        EXPECT_NE(s.file, "data/entities/hidden.xml");
        EXPECT_NE(s.file, "data/entities/far.xml");
        // This entry is a mark for a deferred run, not a file path, and it shares the list with
        // real entities. It is counted, not just looked for, so a second run would show.
        if (s.file == "#tile_scripts") {
            ++deferred;
            EXPECT_EQ(s.x, 2 * 512 + 256);
            EXPECT_EQ(s.y, 1 * 512 + 256);
        }
    }
    EXPECT_EQ(deferred, 1);
    bool sign = false;
    for (const SpawnEntry& s : a.spawns) sign = sign || s.file == "data/entities/sign.xml";
    EXPECT_TRUE(sign);
}

TEST_F(AreaBuilder, SceneGridCodes) {
    const AreaBuild a = build_area(wak.wak(), materials(), 78, 35, 14);
    ASSERT_EQ(a.scene_rects.size(), 3u);  // two rooms (one per tile) and the white column
    EXPECT_EQ(a.scene_count, 3);
    auto code = [&](int wx, int wy) {
        // The grid is stored row by row from its corner (scene_x, scene_y). Nothing is checked
        // here, so the points asked for must lie inside it.
        return a.scene_materials[size_t(wy - a.scene_y) * a.scene_w + size_t(wx - a.scene_x)];
    };
    // A material's code is its index plus one, which keeps 0 free for pixels without a code.
    const int rock = materials().find("rock")->index + 1;
    const int map_w = 38;
    // The room of tile (35, 14) at (100, 40): rock, a marker (no code) and white.
    EXPECT_EQ(code(100, 40), rock);
    EXPECT_EQ(code(101, 41), 0);
    // White stores the tile's index in the map on top of 0xE000: 14 * 38 + 35 = 567, so the code
    // is 0xE237.
    EXPECT_EQ(code(102, 42), 0xE000 + 14 * map_w + 35);
    // The white column's own position has no biome.
    EXPECT_EQ(code(90, -300), 0xFFFF);
    // The same code appears 310 pixels further down, because the scene's own position decides it
    // and not the pixel's.
    EXPECT_EQ(code(90, 10), 0xFFFF);
    EXPECT_EQ(code(89, 10), 0);
}

TEST_F(AreaBuilder, FailuresAndProfileLines) {
    EXPECT_THROW(
        try { build_area(wak.wak(), materials(), 1, 0, 5); } catch (const std::runtime_error& e) {
            // EXPECT_THROW looks only at the type, so the message is checked here and the
            // exception is then thrown on.
            EXPECT_STREQ(e.what(), "no biome at that tile");
            throw;
        },
        std::runtime_error);
    std::string err;
    {
        test::SwitchGuard prof(world_switches().area_prof, true);
        testing::internal::CaptureStderr();
        build_area(wak.wak(), materials(), 79, 37, 14);
        err = testing::internal::GetCapturedStderr();
    }
    std::istringstream lines(err);
    std::string line;
    std::vector<std::string> steps;
    while (std::getline(lines, line)) {
        char name[64] = {}, step[64] = {};
        double ms = -1;
        // The set [^]] reads up to the closing bracket, and 63 characters plus the terminator fill
        // a 64-byte buffer. Any other line on stderr during the build fails here.
        ASSERT_EQ(std::sscanf(line.c_str(), "  [%63[^]]] %63s %lf ms", name, step, &ms), 3) << line;
        EXPECT_STREQ(name, "broken");
        EXPECT_GE(ms, 0);
        steps.push_back(step);
    }
    // The whole list is compared, so a step that is added, lost or moved shows up here.
    EXPECT_EQ(steps, (std::vector<std::string>{"scripts", "spliced", "composite", "outside"}));
}

TEST_F(AreaBuilder, FlatTerrainWithoutATemplate) {
    for (const char* fill : {"", "solid"}) {
        // The lambda runs at once, so the guard is gone before the checks begin and before the
        // next fill is set.
        const AreaBuild a = [&] {
            test::SwitchGuard<std::string> empty_fill(world_switches().empty_fill, fill);
            return build_area(wak.wak(), materials(), 80, 37, 16);
        }();
        EXPECT_EQ(a.name, "plain");
        ASSERT_FALSE(a.terrain.pixels.empty());
        const uint32_t want = *fill ? 0xffffffffu : 0xff0a0a0au;  // white, or air's wang colour
        for (uint32_t p : a.terrain.pixels) ASSERT_EQ(pixel_argb(p), want) << fill;
        EXPECT_TRUE(a.spawn_colours.empty());  // no biome script
    }
}

TEST(AreaBuilderFiles, MissingWangTemplate) {
    std::vector<WakFile> files = test::area_world_files();
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it->path == "data/wang/wangland.png") {
            // Erasing invalidates the iterator, so the loop has to be left at once.
            files.erase(it);
            break;
        }
    test::ScratchArchive wak(files);
    try {
        build_area(wak.wak(), materials(), 1, 35, 14);
        // Reached only when the build does not throw.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cannot read wang template data/wang/wangland.png");
    }
}

}  // namespace
}  // namespace kr
