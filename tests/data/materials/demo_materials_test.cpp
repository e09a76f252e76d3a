/*
 * Loads the demo game's materials together with its mod's file and checks the table, reactions,
 * textures and palettes built from them. The steps depend on each other: the document is
 * assembled, loaded and extended with loose variants before reactions and textures are derived
 * from the table. The expected counts are tied to the demo data and change with it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/image.h"
#include "data/material_document.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "data/reaction_table.h"
#include "data/wak.h"

namespace kr {
namespace {

// The packed demo game with its mod's material file, as the engine assembles it.
TEST(MaterialDemoGame, LoadsWithTheModFile) {
    const std::filesystem::path game = KR_TEST_GAME_DIR;
    Wak wak(game / "data" / "data.wak");
    // Set before the document is assembled, since the mod's material file is named by a path below
    // the game folder.
    wak.set_loose_root(game);
    MaterialTable t;
    t.load(assemble_material_document(wak, {"mods/kr_demo/data/materials_kr_demo.xml"}));
    const size_t document_count = t.size();
    // The index is kept as a number, as a pointer into the table might not survive the variants
    // being added next.
    const int oil = t.find("oil")->index;
    t.add_loose_variants();

    EXPECT_EQ(t.materials[0].name, "air");
    for (const char* name : {"sand", "water", "oil", "lava", "acid", "rock_static", "wood_static", "fire", "soil",
                             "sand_static", "rock_static_wet", "steam", "smoke", "spark", "kr_glow_goo"})
        EXPECT_NE(t.find(name), nullptr) << name;
    // Exactly two materials get a loose variant, sand_static and soil. They are appended, so
    // earlier indices stay valid.
    EXPECT_EQ(t.size(), document_count + 2);
    EXPECT_NE(t.find("sand_static#loose"), nullptr);
    EXPECT_NE(t.find("soil#loose"), nullptr);
    EXPECT_EQ(t.find("oil")->index, oil);  // the mod's redefinition keeps the game's index
    EXPECT_EQ(t.find("oil")->wang_color, 0xff4a3418u);
    EXPECT_EQ(t.find("kr_glow_goo")->index, int(document_count) - 1);
    EXPECT_EQ(t.find("rock_static_wet")->texture_file, "data/materials_gfx/rock.png");

    ReactionTable r = build_reaction_table(t);
    EXPECT_EQ(r.reaction_count, 11);
    EXPECT_EQ(r.three_input_count, 1);
    EXPECT_GT(r.entry_count, 2 * r.reaction_count);

    testing::internal::CaptureStdout();
    MaterialTextures tex = load_material_textures(wak, t);
    // The capture only keeps the loader's summary line out of the test output, so its text is
    // dropped.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tex.file_count, 4u);
    // One filler texel plus four textures of 16 x 16: 1 + 4 x 256 = 1025.
    EXPECT_EQ(tex.texels.size(), 1u + 4 * 16 * 16);

    for (const char* palette : {"data/materials_gfx/colors_fire.png", "data/materials_gfx/colors_fire_glow.png"}) {
        Image img = load_image_argb(wak, palette);
        EXPECT_EQ(img.width, 8) << palette;
        EXPECT_EQ(img.height, 6) << palette;
    }
}

}  // namespace
}  // namespace kr
