// Recorded pixel scenes of one build: numbering switches, background-only
// scenes, repeats, and the outside fill of the scene grid.
#include <gtest/gtest.h>

#include "area_world_fixture.h"
#include "data/material_table.h"
#include "lua/spawn_record.h"
#include "switch_guard.h"
#include "world/biome_map.h"
#include "world/pixel_scenes.h"
#include "world/wang_terrain.h"
#include "world/world_switches.h"

namespace kr {
namespace {

// Feeds hand-made scene records through acceptance, compositing and the outside fill, and checks
// the grid and rectangles that come out. Accepted scenes collect in the shared context;
// compositing then writes the build's scene grid, and the fill changes codes in that grid, so the
// calls must keep this order. The table's rock colour equals the grey of room.png, which makes
// those pixels rock, while the green marker matches no material and gets code 0. The table is
// static, so references to it outlive a single test.
const MaterialTable& materials() {
    static const MaterialTable table = [] {
        MaterialTable t;
        t.load(R"(<Materials><CellData name="air" wang_color="ff0a0a0a" />
          <CellData name="rock" cell_type="solid" wang_color="ff808080" /></Materials>)");
        return t;
    }();
    return table;
}

// Kind 3 marks a pixel scene; its material picture goes in file and its background in file3.
SpawnRecord scene(double x, double y, const std::string& material, const std::string& background = "") {
    SpawnRecord r;
    r.kind = 3;
    r.file = material;
    r.file3 = background;
    r.x = x;
    r.y = y;
    return r;
}

// The context writes its results into out, so out, like the archive and map, must be declared
// before it: members are initialised in declaration order.
class PixelScenes : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.box_x0 = -5;
        ctx.box_y0 = -13;
        ctx.box_x1 = 1015;
        ctx.box_y1 = 507;
        ctx.wang_colours = wang_colour_map(materials());
        ctx.air = materials().find("air")->index;
    }
    size_t accepted_with(std::optional<int> WorldSwitches::*field, int value, int records) {
        // The member pointer picks which switch is set while the records are accepted.
        test::SwitchGuard<std::optional<int>> refusal(world_switches().*field, value);
        // Places 10 apart keep the records from being dropped as repeats, so a missing scene is
        // the switch's doing.
        for (int i = 0; i < records; ++i) accept_recorded_scene(ctx, scene(10.0 * i, 0, "data/scenes/room.png"));
        return ctx.scenes.size();
    }
    test::ScratchArchive wak{test::area_world_files()};
    BiomeMap map{wak.wak(), "data/biome/_biomes_all.xml"};
    AreaBuild out;
    SceneContext ctx{wak.wak(), materials(), map, 5, out};
};

TEST_F(PixelScenes, OnlyKeepsTheFirstScene) { EXPECT_EQ(accepted_with(&WorldSwitches::scene_only, 0, 3), 1u); }

// With the switch at 2, the records at x 0 and 10 stay, and those at 20, 30 and 40 are all
// refused, not just the third.
TEST_F(PixelScenes, SkipRefusesEveryLaterScene) {
    EXPECT_EQ(accepted_with(&WorldSwitches::scene_skip, 2, 5), 2u);
    EXPECT_EQ(ctx.scenes[1].x, 10);
}

TEST_F(PixelScenes, BackgroundOnlyRepeatsAndMissingPictures) {
    accept_recorded_scene(ctx, scene(3.7, 4.2, "", "data/bg.png"));
    accept_recorded_scene(ctx, scene(20, 30, "data/scenes/room.png"));
    accept_recorded_scene(ctx, scene(20.5, 30.9, "data/scenes/room.png"));  // same floored place
    accept_recorded_scene(ctx, scene(40, 30, "data/scenes/none.png"));
    accept_recorded_scene(ctx, scene(40, 30, ""));
    // The background-only scene and the first room remain; the repeat, the missing picture and the
    // record naming no picture are dropped.
    ASSERT_EQ(ctx.scenes.size(), 2u);
    composite_scenes(ctx);
    ASSERT_EQ(out.scene_rects.size(), 2u);
    EXPECT_EQ(out.scene_rects[0].x, 3);
    EXPECT_EQ(out.scene_rects[0].w, 0);
    EXPECT_EQ(out.scene_count, 1);  // the background writes no material codes
    EXPECT_EQ(out.scene_x, 3);
    EXPECT_EQ(out.scene_y, 4);
    // The grid spans from the background's floored x, 3, to the room's right edge, 20 + 4 = 24.
    EXPECT_EQ(out.scene_w, 24 - 3);
    EXPECT_EQ(out.scene_backgrounds[1], 0x80445566u);
}

TEST_F(PixelScenes, OutsideFillUnderBiomesWithoutTerrainRules) {
    // Marker pixels (code 0) land outside the box: on the plain biome at
    // x 1024 (no wang template, no material rules) and on the wang biome at x 1023.
    accept_recorded_scene(ctx, scene(1023, 100, "data/scenes/room.png"));
    accept_recorded_scene(ctx, scene(1022, 200, "data/scenes/room.png"));
    accept_recorded_scene(ctx, scene(1000, 300, "data/scenes/room.png"));  // inside the box
    composite_scenes(ctx);
    fill_outside(ctx);
    // The grid is stored row by row from scene_x, scene_y. A code is the material index plus one,
    // which leaves 0 for no material.
    auto code = [&](int wx, int wy) {
        return out.scene_materials[size_t(wy - out.scene_y) * out.scene_w + (wx - out.scene_x)];
    };
    // The room's marker is its pixel 1, 1, so the scene at 1023, 100 puts it at 1024, 101.
    EXPECT_EQ(code(1024, 101), ctx.air + 1);
    EXPECT_EQ(code(1023, 201), 0);
    EXPECT_EQ(code(1001, 301), 0);
    EXPECT_EQ(code(1000, 300), materials().find("rock")->index + 1);
}

}  // namespace
}  // namespace kr
