// The count of two materials' cells in a world rectangle over the cell window
// and the stored chunks, with missing cells and the size limit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "behaviours/area_count.h"
#include "bodies/crack.h"
#include "entities/entity_def.h"

namespace kr {
namespace {

// A window of material 3 at (1000, 2000) and one stored chunk of material 5 at (0, 0)-(63, 63).
struct AreaWorld {
    std::vector<uint32_t> window = std::vector<uint32_t>(size_t(kViewW) * kViewH, 3u | (7u << 16));
    ChunkCells chunks;
    AreaCells cells{window.data(), 1000, 2000, &chunks};

    AreaWorld() { chunks[chunk_key(0, 0)] = std::vector<int32_t>(64 * 64, 5); }
    int count(int m1, int m2, double x0, double y0, double x1, double y1, int& mode) {
        return count_area_materials(cells, m1, m2, x0, y0, x1, y1, mode);
    }
};

TEST(AreaCount, WindowAndStoredCellsCountTheirMaterials) {
    AreaWorld w;
    int mode = 0;
    EXPECT_EQ(w.count(3, 9, 1000.7, 2000, 1009.2, 2009.9, mode), 100);  // floored corners, high bits ignored
    EXPECT_EQ(mode, 100);
    EXPECT_EQ(w.count(9, 5, 0, 0, 63, 9, mode), 640);
    EXPECT_EQ(w.count(-1, -1, 0, 0, 63, 9, mode), 0);  // no materials: nothing matches, every cell examined
    EXPECT_EQ(mode, 640);
}

TEST(AreaCount, MissingCellsFailOutsideModeOneAndMatchInIt) {
    AreaWorld w;
    int mode = 0;
    EXPECT_EQ(w.count(5, -1, 32, 0, 95, 0, mode), -1);  // half in chunk (1, 0), which is not stored
    mode = 1;
    EXPECT_EQ(w.count(3, -1, 32, 0, 95, 0, mode), 32);  // the missing half counts as matches
    EXPECT_EQ(mode, 64);
    for (int m : {0, 1, 2}) {
        mode = m;
        EXPECT_EQ(w.count(5, 3, 500, 500, 509, 509, mode), -1) << m;  // wholly unstored
        EXPECT_EQ(mode, m == 1 ? 100 : 0);
    }
    AreaCells bare{};  // no read-back yet, nothing stored
    mode = 1;
    EXPECT_EQ(count_area_materials(bare, 3, 5, 0, 0, 1, 1, mode), -1);
}

TEST(AreaCount, TheSizeLimitAndBadCornersGiveMinusOne) {
    AreaWorld w;
    int mode = 0;
    EXPECT_EQ(w.count(3, -1, 1000, 2000, 2999, 3999, mode), -1);  // 2000 x 2000 counted: below the window is unstored
    mode = 1;
    EXPECT_EQ(w.count(3, -1, 1000, 2000, 2999, 3999, mode), 4000000);
    EXPECT_EQ(mode, 4000000);
    mode = 7;
    EXPECT_EQ(w.count(3, -1, 1000, 2000, 3000, 3999, mode), -1);  // 2001 x 2000
    EXPECT_EQ(mode, 7);                                            // untouched
    EXPECT_EQ(w.count(3, -1, 1000, 2010, 1009, 2000, mode), -1);  // rows inverted
    EXPECT_EQ(mode, 0);
    mode = 0;
    EXPECT_EQ(w.count(3, -1, 1000, 2000, 999, 2000, mode), -1);  // columns inverted: nothing present
    for (const double bad : {std::nan(""), double(INFINITY), 1e300}) {
        mode = 1;
        EXPECT_EQ(w.count(3, -1, bad, 2000, 1009, 2009, mode), -1);
        EXPECT_EQ(w.count(3, -1, 1000, 2000, 1009, bad, mode), -1);
    }
}

TEST(CrackTemplate, TheFirstElectricityComponentGivesItsFieldsElseTheDefaults) {
    EntityDef crack;
    crack.components = {{"SpriteComponent", {{"energy", "1"}}},
                        {"ElectricityComponent", {{"energy", "150"}, {"speed", "35"}, {"splittings_max", "4"}}},
                        {"ElectricityComponent", {{"splittings_min", "9"}}}};
    EXPECT_EQ(crack_template_int(&crack, "energy", 200), 150);
    EXPECT_EQ(crack_template_int(&crack, "splittings_min", 0), 0);  // not set in the first one
    EXPECT_EQ(crack_template_int(nullptr, "energy", 200), 200);
    EntityDef none;
    EXPECT_EQ(crack_template_int(&none, "energy", 200), 200);

    // The crack walk's six settings read through it.
    const CrackSettings s = read_crack_settings(&crack);
    EXPECT_EQ(s.energy, 150);
    EXPECT_EQ(s.speed, 35);
    EXPECT_EQ(s.splittings_max, 4);
    EXPECT_EQ(s.splittings_min, 0);
    EXPECT_EQ(s.splitting_energy_max, 20);
    EXPECT_EQ(s.splitting_energy_min, 0);
    EXPECT_EQ(read_crack_settings(nullptr).energy, 200);
}

}  // namespace
}  // namespace kr
