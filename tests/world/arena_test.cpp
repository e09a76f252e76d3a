/*
 * Builds arena scenes by name from a small material table and checks the resulting cells at chosen
 * points and by count. A cell is one 32-bit word with the material index in its low half and the
 * shade in its high half. Index 0 stands for an empty cell, which is why air comes first in the
 * table. The base frame is measured first; the named scenes are then shown to replace it, and an
 * unknown name to fall back to it.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "data/material_table.h"
#include "world/arena.h"

namespace kr {
namespace {

// Leaving out rock_static makes the table that build_arena must reject. Acid is absent in both
// forms, so the "mix" scene also meets a material it cannot find.
MaterialTable arena_materials(bool with_rock = true) {
    MaterialTable t;
    std::string doc = R"(<Materials>
        <CellData name="air" cell_type="gas"/>)";
    if (with_rock) doc += R"(<CellData name="rock_static" cell_type="solid"/>)";
    doc += R"(
        <CellData name="wood_static" cell_type="solid"/>
        <CellData name="templebrick_static" cell_type="solid"/>
        <CellData name="water" cell_type="liquid"/>
        <CellData name="oil" cell_type="liquid"/>
        <CellData name="mud" cell_type="liquid"/>
        <CellData name="lava" cell_type="liquid"/>
    </Materials>)";
    t.load(doc);
    return t;
}

// Pairs the cells with the table they were built from. The table is held by reference and must
// outlive this object. Coordinates are not checked, so callers stay within kArenaW by kArenaH.
struct Arena {
    const MaterialTable& table;
    std::vector<uint32_t> cells;
    uint32_t at(int x, int y) const { return cells[static_cast<size_t>(y) * kArenaW + x]; }
    int material(int x, int y) const { return static_cast<int>(at(x, y) & 0xFFFF); }
    int index(const char* name) const { return table.find(name)->index; }
    // Cells per material index over the whole picture.
    std::map<int, int> counts() const {
        std::map<int, int> c;
        for (uint32_t w : cells) ++c[static_cast<int>(w & 0xFFFF)];
        return c;
    }
};

// The cell count is 1024 * 576. The ramp drops one row in three columns: from y 120 at x 120 to
// 120 + 179 / 3 = 179 at x 299, four cells thick at both ends.
TEST(Arena, BaseFrameCellsAndShade) {
    MaterialTable t = arena_materials();
    Arena a{t, build_arena(t, "liquids")};
    ASSERT_EQ(a.cells.size(), 589824u);
    const int rock = a.index("rock_static");
    EXPECT_EQ(a.at(0, 0), static_cast<uint32_t>(rock)) << "shade 0 at the origin";
    EXPECT_EQ(a.at(1023, 0), static_cast<uint32_t>(rock) | 0xF4u << 16);
    EXPECT_EQ(a.at(1, 566), static_cast<uint32_t>(rock) | 0x7Au << 16);
    EXPECT_EQ(a.material(120, 119), 0);
    EXPECT_EQ(a.material(120, 120), rock);
    EXPECT_EQ(a.material(120, 123), rock);
    EXPECT_EQ(a.material(120, 124), 0);
    EXPECT_EQ(a.material(299, 178), 0);
    EXPECT_EQ(a.material(299, 179), rock);
    EXPECT_EQ(a.material(299, 182), rock);
    EXPECT_EQ(a.material(300, 182), 0) << "the ramp ends at x 299";
    EXPECT_EQ(a.material(480, 300), rock) << "platform";
    EXPECT_EQ(a.material(401, 270), rock) << "post";
    EXPECT_EQ(a.material(480, 299), 0) << "between the posts";
    EXPECT_EQ(a.material(4, 565), 0) << "inside the walls above the floor";
    // floor 1024 x 10, walls 2 x 4 x 566, ramp 180 x 4, platform 160 x 4, posts 2 x 4 x 30
    EXPECT_EQ(a.counts()[rock], 10240 + 4528 + 720 + 640 + 240);
    // Counts cells whose high half differs from arena_shade at their position. Empty cells are
    // left out of the comparison.
    int unshaded = 0;
    for (int y = 0; y < kArenaH; ++y)
        for (int x = 0; x < kArenaW; ++x) unshaded += a.material(x, y) != 0 && (a.at(x, y) >> 16) != arena_shade(x, y);
    EXPECT_EQ(unshaded, 0);
}

// Each scene starts from an empty picture: "fire" has nothing at 0, 0 and "mudpool" nothing at 0,
// 566, where the base frame has its wall and floor. Probes fix the position of the parts, and
// counts catch stray or missing cells elsewhere.
TEST(Arena, ScenesClearTheBaseFrame) {
    MaterialTable t = arena_materials();
    struct Probe {
        int x, y;
        const char* material;  // nullptr: empty
    };
    struct Case {
        const char* scene;
        std::vector<Probe> probes;
        std::map<const char*, int> counts;
    };
    // The counts follow from drawing order, since later parts overwrite earlier ones. In "mudpool"
    // a block of 200 by 240 is hollowed by 160 by 200; water fills rows 160 to 299 and mud rows
    // 300 to 319, which leaves the 40 rows above the water empty.
    const std::vector<Case> cases = {
        {"fire",
         {{0, 0, nullptr},
          {120, 120, nullptr},
          {0, 564, "rock_static"},
          {80, 224, "wood_static"},
          {140, 260, nullptr},
          {300, 300, "oil"},
          {260, 296, "oil"},
          {430, 310, "wood_static"},
          {540, 335, "water"},
          {520, 330, nullptr}},
         // the box's four sides and the block; the oil covers the plank of row 6 and the
         // foot of the right rock wall
         {{"wood_static", 720 + 360 + 360 + 720 + 1540},
          {"oil", 84 * 66 + 190 * 14},
          {"water", 80 * 36},
          {"rock_static", 1024 * 12 + 2 * 6 * 86 - 6 * 14}}},
        {"mudpool",
         {{0, 566, nullptr},
          {100, 100, "templebrick_static"},
          {200, 130, nullptr},
          {200, 160, "water"},
          {200, 300, "mud"},
          {279, 319, "mud"},
          {280, 319, "templebrick_static"}},
         {{"templebrick_static", 200 * 240 - 160 * 200}, {"water", 160 * 140}, {"mud", 160 * 20}}},
        {"mix",
         {{40, 230, "rock_static"},
          {159, 335, "rock_static"},
          {46, 300, "lava"},
          {196, 300, nullptr},
          {250, 290, "rock_static"},
          {400, 320, "oil"},
          {500, 295, "oil"},
          {500, 300, "water"},
          {609, 335, "rock_static"}},
         // acid is not in the table, so its rectangle stays empty
         {{"lava", 108 * 36},
          {"oil", 108 * 36 + 108 * 10},
          {"water", 108 * 36},
          {"rock_static", 1024 * 12 + 8 * 6 * 106 + 80 * 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Arena a{t, build_arena(t, c.scene)};
        for (const Probe& p : c.probes)
            EXPECT_EQ(a.material(p.x, p.y), p.material ? a.index(p.material) : 0) << p.x << "," << p.y;
        // A changeable copy is needed, because looking up a material that was never drawn inserts
        // it with count 0 and then fails the comparison properly.
        std::map<int, int> counts = a.counts();
        for (const auto& [name, n] : c.counts) EXPECT_EQ(counts[a.index(name)], n) << name;
    }
}

// "liquids" is the name the other test uses for the base frame, so equal cells mean that an
// unknown name gives that same picture. Missing rock is an error even for a scene that has its own
// layout.
TEST(Arena, UnknownSceneIsTheBaseFrameAndRockIsRequired) {
    MaterialTable t = arena_materials();
    EXPECT_EQ(build_arena(t, "nothing-like-it"), build_arena(t, "liquids"));
    MaterialTable no_rock = arena_materials(false);
    try {
        build_arena(no_rock, "fire");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "rock_static material missing");
    }
}

}  // namespace
}  // namespace kr
