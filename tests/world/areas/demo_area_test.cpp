// The demo game's areas: the glow cave from its wang template with spawns and
// the spliced, compressed shrine, and the cavern with its hall.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/material_table.h"
#include "data/wak.h"
#include "world/area_build.h"
#include "world/biome_map.h"

namespace kr {
namespace {

class DemoAreas : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> doc;
        ASSERT_TRUE(wak.read("data/materials.xml", doc));
        materials.load(std::string_view(reinterpret_cast<const char*>(doc.data()), doc.size()));
    }
    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    MaterialTable materials;
};

int count_file(const AreaBuild& a, const std::string& file) {
    int n = 0;
    for (const SpawnEntry& s : a.spawns) n += s.file == file;
    return n;
}

TEST_F(DemoAreas, GlowCaveFromItsWangTemplate) {
    const AreaBuild a = build_area(wak, materials, 1234, 35, 18);
    EXPECT_EQ(a.name, "kr_glowcave");
    ASSERT_EQ(a.terrain.width, 154);
    ASSERT_EQ(a.terrain.height, 103);
    size_t open = 0, solid = 0;
    for (uint32_t p : a.terrain.pixels) {
        open += (p & 0xffffffu) == 0;
        solid += (p & 0xffffffu) == 0xffffffu;
    }
    EXPECT_GT(open, a.terrain.pixels.size() / 5);
    EXPECT_GT(solid, a.terrain.pixels.size() / 10);
    EXPECT_GT(count_file(a, "data/entities/items/healing_flask.xml"), 1);  // wang pixels and the scene entity
    bool shrine = false;
    for (const SceneRect& r : a.scene_rects) shrine = shrine || (r.x == 200 && r.y == 2300 && r.w == 24 && r.h == 16);
    EXPECT_TRUE(shrine);                                           // the .plz scene of the scene list
    EXPECT_GE(count_file(a, "data/entities/props/crate.xml"), 1);  // the shrine's lamp marker
}

TEST_F(DemoAreas, CavernHallFromItsSpawnScript) {
    const AreaBuild a = build_area(wak, materials, 1234, 35, 15);
    EXPECT_EQ(a.name, "kr_cavern");
    ASSERT_FALSE(a.scene_rects.empty());
    EXPECT_EQ(a.scene_rects[0].w, 96);
    EXPECT_EQ(a.scene_rects[0].h, 48);
    EXPECT_GT(a.scene_count, 0);
}

}  // namespace
}  // namespace kr
