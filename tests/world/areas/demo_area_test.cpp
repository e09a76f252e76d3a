// The demo game's areas: the glow cave from its wang template with spawns and
// the spliced, compressed shrine, the cavern with its hall, and the start
// window around the player's spawn point.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "data/material_table.h"
#include "data/wak.h"
#include "world/area_build.h"
#include "world/area_generator.h"
#include "world/biome_map.h"
#include "world/chunk_scripts.h"
#include "world/generated_cell.h"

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

// A burrowing worm lives in the ground; every other entity starts in the open.
bool burrows(const Wak& wak, const std::string& file) {
    std::vector<uint8_t> doc;
    return wak.read(file, doc) &&
           std::string_view(reinterpret_cast<const char*>(doc.data()), doc.size()).find("<WormComponent") !=
               std::string_view::npos;
}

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

// The open sky: one material over the whole rectangle, and its tiles, which
// have no script and no wang map, answer without spawns or errors.
TEST_F(DemoAreas, SkyIsAirWithoutSpawns) {
    const AreaBuild a = build_area(wak, materials, 1234, 35, 13);
    EXPECT_EQ(a.name, "kr_sky");
    ASSERT_GT(a.terrain.pixels.size(), 0u);
    const uint32_t air = materials.find("air")->wang_color & 0xffffffu;
    for (uint32_t p : a.terrain.pixels) ASSERT_EQ(p & 0xffffffu, air);
    EXPECT_TRUE(a.spawns.empty());
    EXPECT_TRUE(a.spawn_colours.empty());

    const BiomeMap map(wak, "data/biome/_biomes_all.xml");
    ChunkSpawnResult tile;
    ASSERT_TRUE(run_chunk_scripts(wak, map, 1234, 35, 13, tile, nullptr, true, true));
    ASSERT_NE(tile.biome, nullptr);
    EXPECT_EQ(tile.biome->name, "kr_sky");
    EXPECT_EQ(tile.rect[2], 68);
    EXPECT_EQ(tile.rect[3], 13);
    EXPECT_EQ(tile.image_w, 0);
    EXPECT_TRUE(tile.spawn_records.empty());
    EXPECT_TRUE(tile.error.empty());
    EXPECT_FALSE(tile.touched_shared);
}

// The castprobe start: the seed, the spawn point and the 1024 x 576 window
// around it; the player's collision box is that of data/entities/player.xml.
constexpr uint32_t kCastprobeSeed = 1729514036u;
constexpr int kSpawnX = 256, kSpawnY = 760;
constexpr int kWindowX = kSpawnX - 512, kWindowY = kSpawnY - 288;
constexpr int kPlayerBox[4] = {-3, 3, -12, 3};  // min x, max x, min y, max y

// The player starts in open air, standing on the ledge of the scene list; the
// start region's entities inside the window sit in air or water (a worm in its
// ground), among them the ones
// the scene list places there: a slime, a bat, a flask and a rope.
TEST_F(DemoAreas, StartWindowAroundTheSpawnPoint) {
    AreaGenerator generator(wak, materials, kCastprobeSeed);
    GeneratedCells cells(generator, materials);
    for (int y = kSpawnY + kPlayerBox[2]; y <= kSpawnY + kPlayerBox[3]; ++y)
        for (int x = kSpawnX + kPlayerBox[0]; x <= kSpawnX + kPlayerBox[1]; ++x)
            ASSERT_EQ(cells.material_at(x, y), 0) << "solid cell in the player's box at " << x << ", " << y;
    const int floor_y = kSpawnY + kPlayerBox[3] + 1;
    for (int x = kSpawnX + kPlayerBox[0]; x <= kSpawnX + kPlayerBox[1]; ++x)
        EXPECT_NE(cells.material_at(x, floor_y), 0) << "no ground under the player at " << x;

    // The spawns of the areas of the 3 x 3 tiles around the start tile, each
    // position and file once, as the engine queues them.
    const int tx = int(std::floor(kSpawnX / 512.0)) + 35, ty = int(std::floor(kSpawnY / 512.0)) + 14;
    std::set<std::tuple<int, int, std::string>> seen;
    std::map<std::string, int> in_window;
    for (int cy = ty - 1; cy <= ty + 1; ++cy)
        for (int cx = tx - 1; cx <= tx + 1; ++cx) {
            const Area* a = generator.area(cx, cy);
            ASSERT_NE(a, nullptr);
            for (const SpawnEntry& s : a->spawns) {
                const int x = int(std::floor(s.x)), y = int(std::floor(s.y));
                if (!seen.emplace(y, x, s.file).second) continue;
                if (x < kWindowX || y < kWindowY || x >= kWindowX + 1024 || y >= kWindowY + 576) continue;
                ++in_window[s.file];
                // Air, or a pool's liquid (the wet torch stands in the hall floor's basin); never solid or sand,
                // but for a worm, which burrows.
                if (burrows(wak, s.file)) continue;
                const int m = cells.material_at(x, y);
                const MaterialDef* at = m > 0 && size_t(m) < materials.size() ? &materials.materials[size_t(m)] : nullptr;
                EXPECT_TRUE(m == 0 || (at && at->cell_type == kCellLiquid && !read_liquid_gas_props(*at).liquid_sand))
                    << s.file << " inside rock at " << x << ", " << y;
            }
        }
    for (const char* file : {"data/entities/animals/kr_slime.xml", "data/entities/animals/kr_bat.xml",
                             "data/entities/items/kr_flask.xml", "data/entities/props/kr_rope.xml"})
        EXPECT_GE(in_window[file], 1) << file;
}

}  // namespace
}  // namespace kr
