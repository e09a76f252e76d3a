/*
 * Packs small worlds into scratch archives, builds a BiomeMap from them and checks its answers.
 * The constructor reads the biome list, the biome files and the map picture, and it throws when
 * one is missing. After that, cell_of turns world positions into map columns and rows, and
 * biome_at finds the biome by the colour of that map pixel. The last test runs the demo game's
 * archive through the map, the caves, the material rules and the modifiers. The picture loader and
 * the compiled scripts are shared by the whole process, so tests that touch them set or reset
 * them.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "data/material_table.h"
#include "data/wak.h"
#include "lua/script_loading.h"
#include "switch_guard.h"
#include "world/biome_map.h"
#include "world/biome_modifiers.h"
#include "world/caves.h"
#include "world/material_rules.h"
#include "world/world_fixture.h"
#include "world/world_switches.h"

namespace kr {
namespace {

using test::FixtureBiome;
using test::ScratchArchive;
using test::topology;

// Red and blue are equal in both colours, so they read the same in either channel order.
constexpr uint32_t kStone = 0x808080, kMoss = 0x30a030;

// A map cell covers 512 world cells, and world 0, 0 is the corner of column 35, row 14. Hence x -1
// is in column 34, and y -7168 = -14 * 512 starts row 0. Rows are held within 0 to 47, while
// columns run on past the map's width. Noise on the edges is turned off so that the borders are
// straight.
TEST(BiomeMap, WorldCellsToMapCells) {
    ScratchArchive a(test::world_files({{"data/biome/stone.xml", kStone, topology("noise_biome_edges=\"0\"")}},
                                       test::map_png(70, 48, [](int, int y) { return y == 0 ? 0x000000u : kStone; })));
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    int cx, cy;
    map.cell_of(-1, 0, cx, cy);
    EXPECT_EQ(cx, 34);
    EXPECT_EQ(cy, 14);
    map.cell_of(0, 0, cx, cy);
    EXPECT_EQ(cx, 35);
    map.cell_of(0, -7168, cx, cy);
    EXPECT_EQ(cy, 0);
    map.cell_of(0, -7169, cx, cy);
    EXPECT_EQ(cy, 0);
    map.cell_of(0, 1 << 20, cx, cy);
    EXPECT_EQ(cy, 47);
    map.cell_of(70 * 512, 0, cx, cy);
    EXPECT_EQ(cx, 105) << "cell_of leaves the column unwrapped";
    EXPECT_EQ(biome_name_at(map, 0, -7169), "_EMPTY_");
    EXPECT_EQ(biome_name_at(map, 0, -7168), "_EMPTY_") << "row 0 has a colour without a biome";
    EXPECT_EQ(biome_name_at(map, 0, 0), "$biome_stone");
    // biome_at takes map columns as they are and answers null outside the picture; going around
    // the world is left to biome_at_wrapped.
    EXPECT_EQ(map.biome_at(-1, 14), nullptr);
    EXPECT_EQ(map.biome_at(70, 14), nullptr);
    // Column 105 wraps to 105 - 70 = 35, and row 100 is held at the last row.
    EXPECT_EQ(map.biome_at_wrapped(70 + 35, 100)->name, "stone");
}

// Vertical stripes of two biomes: a point in the left or right band of a cell
// takes the striped neighbour, whose displacement can push it into the cell
// below; outside the bands nothing moves.
TEST(BiomeMap, RaggedBorderBands) {
    ScratchArchive a(test::world_files({{"data/biome/stone.xml", kStone, topology("")},
                                        {"data/biome/moss.xml", kMoss, topology("")}},
                                       test::map_png(70, 48, [](int x, int) { return x % 2 ? kMoss : kStone; })));
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    int found_left = 0, found_right = 0;
    for (int col = 0; col < 60; ++col) {
        // World x of the column's left edge, the reverse of the shift by 35 columns in cell_of.
        const int x0 = (col - 35) * 512;
        // Only the lowest 41 lines of the cell are tried, as a small downward push can carry a
        // point into row 15 from there.
        for (int ly = 471; ly < 512; ++ly) {
            const int y = ly;  // map row 14
            int cx, cy;
            map.cell_of(x0 + 41, y, cx, cy);
            // The noise decides which points move, so the neighbour just outside the band is
            // checked only where a point inside was really pushed down. On the same line the
            // outside point must then stay in row 14.
            if (cx == col && cy == 15) {
                ++found_left;
                map.cell_of(x0 + 42, y, cx, cy);
                EXPECT_EQ(cx, col);
                EXPECT_EQ(cy, 14) << "x & 511 = 42 is outside the left band";
            }
            map.cell_of(x0 + 471, y, cx, cy);
            if (cx == col && cy == 15) {
                ++found_right;
                map.cell_of(x0 + 470, y, cx, cy);
                EXPECT_EQ(cx, col);
                EXPECT_EQ(cy, 14) << "x & 511 = 470 is outside the right band";
            }
        }
    }
    // Without a single moved point the checks in the loop would never have run, and the test would
    // pass without showing anything.
    EXPECT_GT(found_left, 0);
    EXPECT_GT(found_right, 0);
}

// With fat edges on both biomes cell_of must equal the plain shift, where 17920 = 35 * 512 and
// 7168 = 14 * 512. The right shift rounds down, so negative positions land in the cell to their
// left or above. The odd steps of 7 and 13 visit many offsets within a cell, including the border
// bands.
TEST(BiomeMap, FatEdgesNeverMove) {
    ScratchArchive a(test::world_files({{"data/biome/stone.xml", kStone, topology("fat_biome_edges=\"1\"")},
                                        {"data/biome/moss.xml", kMoss, topology("fat_biome_edges=\"1\"")}},
                                       test::map_png(70, 48, [](int x, int) { return x % 2 ? kMoss : kStone; })));
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    for (int x = -2048; x < 2048; x += 7)
        for (int y = -300; y < 300; y += 13) {
            int cx, cy;
            map.cell_of(x, y, cx, cy);
            EXPECT_EQ(cx, (x + 17920) >> 9);
            EXPECT_EQ(cy, (y + 7168) >> 9);
        }
}

// Biomes are kept by colour, so the second file with the same colour is dropped as a whole and not
// merged. The name comes from the file name, while the name attribute of Topology ends up in
// topology_name.
TEST(BiomeMap, RepeatedColourFirstBiomeWins) {
    ScratchArchive a(test::world_files({{"data/biome/stone.xml", kStone, topology("name=\"first\"")},
                                        {"data/biome/other.xml", kStone, topology("name=\"second\"")}},
                                       test::map_png(70, 48, [](int, int) { return kStone; })));
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    ASSERT_EQ(map.biomes.size(), 1u);
    EXPECT_EQ(map.biome_at(35, 14)->name, "stone");
    EXPECT_EQ(map.biome_at(35, 14)->topology_name, "first");
}

TEST(BiomeMap, SeparateRegionsOfOneColourInScanOrder) {
    // Moss in column 2 rows 1-2 and in column 5 rows 0-3; stone around.
    auto colour = [](int x, int y) {
        if (x == 2 && (y == 1 || y == 2)) return kMoss;
        if (x == 5 && y <= 3) return kMoss;
        return kStone;
    };
    ScratchArchive a(test::world_files({{"data/biome/moss.xml", kMoss, "<Biome/>"}}, test::map_png(8, 6, colour)));
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    // Regions are found column by column. The one in column 2 comes first although it starts at
    // row 1 and the one in column 5 already at row 0; a scan along rows would swap them. The
    // corners x1 and y1 belong to the rectangle.
    const auto& moss = map.rects.at(kMoss);
    ASSERT_EQ(moss.size(), 2u);
    EXPECT_EQ(moss[0].x0, 2);
    EXPECT_EQ(moss[0].y0, 1);
    EXPECT_EQ(moss[0].x1, 2);
    EXPECT_EQ(moss[0].y1, 2);
    EXPECT_EQ(moss[1].x0, 5);
    EXPECT_EQ(moss[1].y0, 0);
    EXPECT_EQ(moss[1].y1, 3);
    // rect_at gives a pointer to the stored rectangle and not a copy, so the addresses can be
    // compared. It is good for as long as the map's rectangles stay unchanged.
    EXPECT_EQ(map.rect_at(5, 2), &moss[1]);
    ASSERT_EQ(map.rects.at(kStone).size(), 1u) << "stone surrounds both and has no biome, yet has its rectangle";
    EXPECT_EQ(map.biome_at(0, 0), nullptr);
    // A biome file without Topology keeps every default.
    const BiomeInfo* b = map.biome_at(2, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->noise_biome_edges);
    EXPECT_TRUE(b->big_noise_biome_edges);
    EXPECT_FALSE(b->fat_biome_edges);
    EXPECT_EQ(b->audio_music_forced_quietness_duration_seconds, -1.0f);
}

// Feeds odd texts to the field readers. An integer field cuts 3.7 to 3, and nan switches
// coarse_map_inject_light on, although static_tile stays off for the text "true".
TEST(BiomeMap, TopologyFieldsAndColourGroups) {
    ScratchArchive a(
        test::world_files({{"data/biome/stone.xml", kStone,
                            topology("type=\"BIOME_WANG_TILE\" static_tile=\"true\" fog_of_war_type=\"HEAVY_NO_CLEAR\" "
                                     "mGradientAddNoise=\"3.7\" coarse_map_inject_light=\"nan\" mGradientEndY=\"12.5\"",
                                     "<RandomMaterials><Skip/><RandomColor input_color=\"0xff112233\" "
                                     "output_colors=\"ff000001,,  ff000002\"/></RandomMaterials>")}},
                          test::map_png(2, 2, [](int, int) { return kStone; })));
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    const BiomeInfo& b = map.biomes.at(kStone);
    EXPECT_EQ(b.topology_type, "BIOME_WANG_TILE");
    EXPECT_FALSE(b.static_tile) << "only the text 1 counts";
    EXPECT_EQ(b.fog_of_war_type, kFogHeavyNoClear);
    EXPECT_EQ(b.mGradientAddNoise, 3);
    EXPECT_TRUE(b.coarse_map_inject_light);
    EXPECT_EQ(b.mGradientEndY, 12.5f);
    // The flat list reads: one group, its input colour, the number of outputs, then the outputs.
    // Alpha bytes are dropped, so ff000001 becomes 1. The empty entries between the commas and the
    // unknown Skip element add nothing.
    EXPECT_EQ(b.colour_groups, (std::vector<int32_t>{1, 0x112233, 2, 1, 2}));
}

TEST(BiomeMap, MissingFilesAndPictures) {
    // Returns the text of the error thrown while building, or "(built)" when nothing was thrown,
    // so that an unexpected success shows up as a plain mismatch.
    auto error_of = [](const std::vector<WakFile>& files) -> std::string {
        ScratchArchive a(files);
        try {
            BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(built)";
    };
    const std::vector<FixtureBiome> one = {{"data/biome/stone.xml", kStone, "<Biome/>"}};
    EXPECT_EQ(error_of(test::world_files(one, {})), "cannot load data/biome_impl/biome_map.png");
    EXPECT_EQ(error_of(test::world_files(one, test::map_png(2, 2, [](int, int) { return kStone; }),
                                         "biome_image_map=\"data/biome_impl/other.png\"")),
              "cannot load data/biome_impl/other.png");
    // A picture that is there but cannot be decoded gives the same message as one that is absent.
    std::vector<WakFile> broken = test::world_files(one, {});
    broken.push_back({"data/biome_impl/biome_map.png", test::bytes_of("not a picture")});
    EXPECT_EQ(error_of(broken), "cannot load data/biome_impl/biome_map.png");
    // A path ending in .lua is run as a script and not decoded, and it has its own message when no
    // picture comes of it.
    EXPECT_EQ(error_of(test::world_files(one, {}, "biome_image_map=\"data/biome_impl/map.lua\"")),
              "cannot run biome map script data/biome_impl/map.lua");
    std::vector<WakFile> no_file = test::world_files(one, test::map_png(2, 2, [](int, int) { return kStone; }));
    // The first entry is the biome's own file. The list still names it, so the build has to stop
    // there and not skip the biome.
    no_file.erase(no_file.begin());
    EXPECT_EQ(error_of(no_file), "missing in archive: data/biome/stone.xml");
    EXPECT_EQ(error_of({}), "missing in archive: data/biome/_biomes_all.xml");
}

TEST(BiomeMap, ScriptPictureThroughTheLoader) {
    ScratchArchive a(test::world_files({{"data/biome/stone.xml", kStone, "<Biome/>"}}, {},
                                       "biome_image_map=\"data/biome_impl/map.lua\""));
    // The loader has to be in place before the map is built, because the constructor asks for the
    // picture. It is taken out again right after, so that later maps in this process don't get the
    // made-up picture. Returning false for other paths reports that no picture was made.
    set_biome_map_image_loader([](const std::string& path, Image& out) {
        if (path != "data/biome_impl/map.lua") return false;
        out.width = 3;
        out.height = 1;
        out.pixels.assign(3, 0xff000000u | 0x808080u);  // bytes 80 80 80 ff
        return true;
    });
    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    set_biome_map_image_loader(nullptr);
    EXPECT_EQ(map.image.width, 3);
    EXPECT_EQ(map.biome_at(2, 0)->name, "stone");
}

}  // namespace
}  // namespace kr

namespace kr {
namespace {

// The demo game's world: the start tile lies in the cavern, whose caves,
// structure rooms and material rules load from the packed archive.
TEST(BiomeMap, DemoWorld) {
    Wak wak(std::string(KR_TEST_GAME_DIR) + "/data/data.wak");
    BiomeMap map(wak, "data/biome/_biomes_all.xml");
    EXPECT_EQ(map.image.width, 70);
    EXPECT_EQ(map.image.height, 48);
    EXPECT_EQ(map.biomes.size(), 7u);
    ASSERT_NE(map.biome_at(35, 15), nullptr);
    EXPECT_EQ(map.biome_at(35, 15)->name, "kr_cavern");
    EXPECT_EQ(map.biome_at(35, 14)->name, "kr_meadow");
    EXPECT_EQ(map.biome_at(35, 13)->name, "kr_sky");
    EXPECT_EQ(map.biome_at(0, 20), nullptr) << "the world's edge has no biome";
    // World 100, 600 is column (100 + 17920) / 512 = 35 and row (600 + 7168) / 512 = 15, the
    // cavern cell checked above.
    EXPECT_EQ(biome_name_at(map, 100, 600), "$biome_kr_cavern");

    BitmapCavesConfig caves;
    bool enemies = false, items = false;
    ASSERT_TRUE(read_bitmap_caves(wak, "data/biome/kr_cavern.xml", caves, enemies, items));
    EXPECT_TRUE(enemies);
    EXPECT_TRUE(items);
    std::set<std::string> loaded;
    CaveStructureLoader archive_loader = wak_structure_loader(wak);
    // Wraps the archive's loader to note each structure file that was really read. Cave generation
    // gets the wrapper, so a non-empty set proves that it asked for rooms and that the archive had
    // them.
    CaveStructureLoader loader = [&](const std::string& p, int& w, int& h, std::vector<float>& v) {
        const bool ok = archive_loader(p, w, h, v);
        if (ok) loaded.insert(p);
        return ok;
    };
    CaveGrid grid;
    generate_caves(grid, caves, CaveSeed{cave_seed(1234), 1234, enemies, items}, loader, nullptr);
    EXPECT_EQ(grid.width, 128);
    EXPECT_FALSE(loaded.empty());

    MaterialTable materials;
    materials.load(read_archive_text(wak, "data/materials.xml"));
    for (const auto& [colour, biome] : map.biomes) {
        BiomeMaterialRules rules = load_biome_material_rules(wak, biome.biome_filename, materials, nullptr);
        // A rule whose material name is not in the table would have a negative index, so this
        // checks the demo's biome files against its materials.xml.
        for (size_t r = 0; r < rules.rule_count(); ++r) EXPECT_GE(rules.material_of(r), 0) << biome.name;
    }

    // Scripts are kept by path, and the scratch worlds of other tests use the same modifier path.
    // Without this call a script from one of those could run in place of the demo's.
    mark_scripts_changed();
    test::SwitchGuard mod_log(world_switches().mod_log, true);
    testing::internal::CaptureStdout();
    // The modifier script is skipped when the seed equals that of the last run, so the seed must
    // differ from it for the log to be written.
    run_biome_modifiers(wak, 777);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("biome modifier data/biome/"), std::string::npos) << log;
}

}  // namespace
}  // namespace kr
