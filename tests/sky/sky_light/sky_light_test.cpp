/*
 * Checks how much sky light reaches a point, on a small map of known biomes. sky_world packs the
 * biome files and a painted map into an archive, and BiomeMap loads it. column_sky_light takes no
 * map and relies on the probes installed beforehand, whereas sky_light_at is given the map
 * directly.
 */
#include <gtest/gtest.h>

#include "world/biome_map.h"
#include "sky/sky_light.h"
#include "world/world_fixture.h"
#include "world/world_probes.h"

namespace kr {
namespace {

using test::ScratchArchive;
using test::topology;

// Each colour links a biome's entry in the list to the map pixels that use it, so both places must
// share these constants.
constexpr uint32_t kAir = 0x0000ff, kRock = 0x808080, kLight = 0xffff00, kHills = 0x00ff00;

// Straight borders, so that every band is the biome of its map cell.
const std::string kFixed = " noise_biome_edges=\"0\"";

// Rows 0-13 sky, 14 hills (solid below the middle of its band), 15-16 rock,
// 17 a light-injecting cave, 18 and below rock; column 0 is open sky all the way.
ScratchArchive sky_world() {
    return ScratchArchive(test::world_files(
        {{"data/biome/air.xml", kAir, topology(std::string("coarse_map_not_terrain=\"1\"") + kFixed)},
         {"data/biome/rock.xml", kRock, topology(std::string("type=\"BIOME_WANG_TILE\"") + kFixed)},
         {"data/biome/light.xml", kLight, topology(std::string("coarse_map_inject_light=\"1\"") + kFixed)},
         {"data/biome/hills.xml", kHills,
          topology(std::string("mGradientStartY=\"0\" mGradientEndY=\"512\"") + kFixed)}},
        test::map_png(70, 48, [](int x, int y) {
            // Column 0 is tested first, so it stays air even in the rows of hills, rock and cave.
            if (x == 0 || y < 14) return kAir;
            if (y == 14) return kHills;
            return y == 17 ? kLight : kRock;
        })));
}

TEST(SkyLight, ColumnSkyLight) {
    ScratchArchive a = sky_world();
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    install_world_probes(map);
    EXPECT_EQ(column_sky_light(100.0, -7168), 1.0f);
    EXPECT_EQ(column_sky_light(100.0, -9000), 1.0f);
    EXPECT_EQ(column_sky_light(100.0, 0), 1.0f) << "the sky rows hold no terrain";
    // Coarse cells are 64 units, eight to a 512-unit map cell. World origin is map column 35, row
    // 14, so coarse row 0 tops the hills, row 7 is their bottom and row 25 falls in map row 17,
    // the cave.
    EXPECT_EQ(coarse_terrain_at(map, 1, 0), 0) << "the top of the hills";
    EXPECT_EQ(coarse_terrain_at(map, 1, 7), 255);
    EXPECT_EQ(coarse_terrain_at(map, 1, 3 * 8 + 1), -1);
    EXPECT_EQ(coarse_cell_class(map, 1, 3 * 8 + 1), 1);
    EXPECT_EQ(coarse_cell_class(map, -35 * 8, 0), 2);
    EXPECT_EQ(column_sky_light(100.0, 512 + 64 * 3), 0.0f);
    // The callbacks outlive this test but the map does not, so they are cleared to keep later
    // tests from using probes made for it.
    world_callbacks() = WorldCallbacks{};
}

TEST(SkyLight, OpenSkyAndSolidSteps) {
    ScratchArchive a = sky_world();
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    // 0.033333335f is the float nearest to 1/30, compared exactly.
    EXPECT_EQ(sky_light_at(map, 100.0, -7168), 0.033333335f);
    EXPECT_EQ(sky_light_at(map, 100.0, -100), 0.033333335f) << "under open sky";
    EXPECT_EQ(sky_light_at(map, 100.0, 200), 0.033333335f) << "above the hills' line";
    // 705 lies in coarse row 11, with the rock of rows 8, 9 and 10 directly above it.
    EXPECT_EQ(sky_light_at(map, 100.0, 512 + 64 * 3 + 1), 0.0f) << "below three solid steps";
    EXPECT_EQ(sky_light_at(map, 100.0, 3 * 512 + 100), 0.033333335f) << "the light-injecting cave";
    EXPECT_EQ(sky_light_at(map, -35 * 512 + 10, 9000), 0.033333335f) << "column 0 is open sky";
    // Column 35 + 35 = 70 is one past the last of the 70 columns and wraps to 0.
    EXPECT_EQ(sky_light_at(map, 35 * 512 + 10, 9000), 0.033333335f) << "right of the map wraps to column 0";
    // A height far beyond any integer type must still get an answer, here darkness.
    EXPECT_EQ(sky_light_at(map, 100.0, 1e300), 0.0f);
}

}  // namespace
}  // namespace kr
