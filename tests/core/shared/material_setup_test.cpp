/*
 * Checks the start-up steps that turn a loaded material table into indices and GPU words. The
 * first two tests look materials up by name, comparing lookups that throw with those that fall
 * back to a default. The last one fills a flat word array with palettes, fire colour rows and
 * transitions at fixed offsets, then builds the per-material records and appends their tail.
 * Sections are addressed by offsets that grow with the number of materials, so a shift in one
 * would show up as a wrong word in another.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/startup/material_gpu_setup.h"
#include "core/startup/material_lookup.h"
#include "data/fixtures/final_material_table.h"
#include "data/fixtures/scratch_archive.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/field_readers.h"
#include "matgfx/bmp_encoder.h"
#include "matgfx/png_encoder.h"

namespace kr {
namespace {

TEST(MaterialRequired, LooksUpTheEightInOrder) {
    const char* names[] = {"sand", "water", "oil", "lava", "acid", "rock_static", "wood_static", "fire"};
    std::string all;
    for (const char* n : names) all += std::string("<CellData name=\"") + n + "\"/>";
    // Air comes first and takes index 0, so the eight names get 1 to 8 in list order and the count
    // printed is 9.
    MaterialTable t = test::final_material_table("<CellData name=\"air\"/>" + all);
    testing::internal::CaptureStdout();
    const RequiredMaterials r = find_required_materials(t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "loaded 9 materials\n");
    EXPECT_EQ(r.sand, 1);
    EXPECT_EQ(r.lava, 4);
    EXPECT_EQ(r.fire, 8);

    // Lava and fire missing: lava is the first one looked up.
    MaterialTable partial = test::final_material_table(
        "<CellData name=\"sand\"/><CellData name=\"water\"/><CellData name=\"oil\"/><CellData name=\"acid\"/>");
    testing::internal::CaptureStdout();
    try {
        find_required_materials(partial);
        ADD_FAILURE() << "expected a throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "missing material lava");
    }
    // The count is printed before the lookups begin, so it is there even though the call throws.
    // Reading it also ends the capture, which has to happen on the throwing path too.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "loaded 4 materials\n");
}

TEST(MaterialRequired, LookupsByExactName) {
    MaterialTable t = test::final_material_table(
        "<CellData name=\"air\"/><CellData name=\"gunpowder\"><ExplosionConfig damage=\"2.5\" empty=\"\"/>"
        "</CellData>");
    // An unknown name gives 0, the same value as the first material, so the result alone can't
    // tell the two apart.
    EXPECT_EQ(material_index_or_zero(t, "spark"), 0);
    EXPECT_EQ(material_index_or_zero(t, "gunpowder"), 1);
    EXPECT_EQ(material_index_required(t, "gunpowder"), 1);
    EXPECT_THROW(material_index_required(t, "Gunpowder"), std::runtime_error);
    const MaterialDef& g = *t.find("gunpowder");
    EXPECT_EQ(explosion_field_or(g, "damage", 9.0f), 2.5f);
    EXPECT_EQ(explosion_field_or(g, "radius", 9.0f), 9.0f);
    // The default is for absent attributes only: radius isn't there and gives 9, while empty is
    // there with no text and gives 0.
    EXPECT_EQ(explosion_field_or(g, "empty", 9.0f), 0.0f);
}

TEST(GpuMaterialTables, PalettesFireColoursAndTransitionsInPlace) {
    const std::vector<uint32_t> fire(48, 0xFF102030), lava(36, 0xFF405060);
    std::vector<uint8_t> glow16;  // 8 x 6 16-bit RGB, high bytes 0x11 0x22 0x33
    // PNG stores 16-bit samples high byte first, and just that byte should survive. The low byte
    // 0xFF catches rounding: 0x11FF has to become 0x11, not 0x12.
    for (int i = 0; i < 48; ++i) glow16.insert(glow16.end(), {0x11, 0xFF, 0x22, 0x00, 0x33, 0x80});
    test::ScratchArchive archive({
        {"data/materials_gfx/colors_fire.png", encode_png_argb(8, 6, fire)},
        {"data/materials_gfx/colors_fire_glow.png", encode_png({8, 6, PngColor::Rgb, 16}, glow16)},
        {"data/materials_gfx/colors_lava.bmp", encode_bmp24(6, 6, lava)},
    });
    MaterialTable t = test::final_material_table(R"(
        <CellData name="steam" fire_colors_index="7" /><CellData name="fire" fire_colors_index="-1" />
        <CellData name="smoke" fire_colors_index="3" />)");
    const size_t n = 3;
    const MatTablesLayout l{n};
    // With n = 3 this is 68772 words. The fire palette starts at 1051, the glow palette 48 words
    // later at 1099 and the lava palette at 1147, so each begins right where the one before it
    // ends.
    std::vector<uint32_t> words(12 * n + 68736, 0);
    const std::vector<uint32_t> transitions = {1, 2, 3, 4, 5, 6};
    fill_material_mat_tables(archive.wak(), t, transitions, words);
    EXPECT_EQ(words[9 * n + 1024], 0xFF102030u);
    EXPECT_EQ(words[9 * n + 1024 + 47], 0xFF102030u);
    EXPECT_EQ(words[9 * n + 1072], 0xFF112233u);
    EXPECT_EQ(words[9 * n + 1120 + 35], 0xFF405060u);
    // Row numbers are held within 0 to 5: 7 becomes 5, -1 becomes 0 and 3 stays.
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + long(l.fire_color_index()),
                                    words.begin() + long(l.fire_color_index() + 3)),
              (std::vector<uint32_t>{5, 0, 3}));
    // Two words per material, copied in the order given: here words 68758 to 68763. The word after
    // them, 12 * n + 68728, must remain 0.
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + long(10 * n + 68728), words.begin() + long(10 * n + 68734)),
              transitions);
    EXPECT_EQ(words[9 * n + 1023], 0u);  // the tag masks are not written here
    EXPECT_EQ(words[12 * n + 68728], 0u);

    std::vector<uint32_t> short_table(100);
    // 100 words can't hold the layout for three materials, so the call has to refuse the array.
    EXPECT_THROW(fill_material_mat_tables(archive.wak(), t, transitions, short_table), std::invalid_argument);

    // The records must be built first, since the tail goes behind them: 12 * 3 words and then 8,
    // making 44.
    std::vector<uint32_t> records = build_material_gpu_table(t);
    append_material_gpu_tail(t, records);
    EXPECT_EQ(records.size(), 12 * n + 8);
    EXPECT_EQ(std::vector<uint32_t>(records.end() - 8, records.end()),
              (std::vector<uint32_t>{0, 0, 0, 0, 1, 2, 0, 3}));  // spark unknown, fire, smoke, steam, count
}

}  // namespace
}  // namespace kr
