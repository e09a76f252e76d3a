/*
 * Checks how material definitions are packed into the 32-bit words, textures and tag masks that
 * the GPU reads. The cases build a small table from XML and compare the packed words exactly,
 * since a reader of the buffer depends on fixed bit positions and offsets. A material's record
 * takes 12 words and its texture entry 4, both indexed by the material's place in the table. Tag
 * masks are filled in later, tag by tag, through a callback that gets the offset to write to.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "data/fixtures/final_material_table.h"
#include "data/fixtures/scratch_archive.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "matgfx/png_encoder.h"

namespace kr {
namespace {

// The cell type picks the base bits and the attributes then change them. A liquid gives 0x02 |
// 0x80, liquid_sand raises 0x02 to 0x0A and adds 0x100, and liquid_static turns the kind into
// 0x01. Slime adds 0x40 except where liquid_sand is set as well. An unknown type counts like a
// missing one, 0x10, and 0x800 is set when stainable is off.
TEST(GpuMaterial, FlagWordKinds) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"", 0x10},
        {"cell_type=\"solid\"", 0x01},
        {"cell_type=\"liquid\"", 0x02 | 0x80},
        {"cell_type=\"liquid\" liquid_sand=\"1\"", 0x0A | 0x80 | 0x100},
        {"cell_type=\"liquid\" liquid_static=\"1\" liquid_sand=\"1\"", 0x01 | 0x80 | 0x100},
        {"cell_type=\"gas\" liquid_static=\"1\"", 0x01},
        {"cell_type=\"fire\"", 0x20},
        {"cell_type=\"gas\"", 0x04},
        {"cell_type=\"weird\" liquid_slime=\"1\"", 0x10 | 0x40},
        {"cell_type=\"liquid\" liquid_slime=\"1\"", 0x02 | 0x80 | 0x40},
        {"cell_type=\"liquid\" liquid_slime=\"1\" liquid_sand=\"1\"", 0x0A | 0x80 | 0x100},
        {"cell_type=\"liquid\" liquid_stains=\"2\"", 0x02 | 0x80 | 0x200},
        {"cell_type=\"solid\" tags=\"[indestructible]\"", 0x01 | 0x400},
        {"cell_type=\"solid\" stainable=\"0\"", 0x01 | 0x800},
    };
    for (const auto& [attrs, flags] : cases) {
        MaterialTable t = test::final_material_table(std::string("<CellData name=\"m\" ") + attrs + "/>");
        EXPECT_EQ(material_flag_word(t.materials[0]), flags) << attrs;
        // The flag word is word 1 of a record, so for the first material it sits at index 1 of the
        // whole table.
        EXPECT_EQ(build_material_gpu_table(t)[1], flags) << attrs;
    }
    // The loose variant of a static sand has liquid_static off, so it packs as moving sand, 0x0A,
    // while its source packs as 0x01.
    MaterialTable t =
        test::final_material_table("<CellData name=\"s\" cell_type=\"liquid\" liquid_static=\"1\" liquid_sand=\"1\"/>");
    EXPECT_EQ(material_flag_word(*t.find("s#loose")), 0x0Au | 0x80 | 0x100);
}

// The low 16 bits hold fire_hp as a signed number, cut toward zero and clamped: -2.7 becomes -2,
// or 0xFFFE, and -40000 becomes -32768, or 0x8000. Bits 16 to 19 are switches, of which bit 19
// stays set unless requires_oxygen is 0. The top 12 bits hold hp / 50, rounded and kept within 1
// to 4095, so 1000000 / 50 = 20000 ends as 4095.
TEST(GpuMaterial, FireWordLimits) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"", 1u << 19 | 2u << 20},
        {"fire_hp=\"-40000\"", 0x8000 | 1u << 19 | 2u << 20},
        {"fire_hp=\"40000\"", 0x7FFF | 1u << 19 | 2u << 20},
        {"fire_hp=\"-2.7\"", 0xFFFE | 1u << 19 | 2u << 20},
        {"hp=\"0\"", 1u << 19 | 1u << 20},
        {"hp=\"1000000\"", 1u << 19 | 4095u << 20},
        {"hp=\"125\"", 1u << 19 | 3u << 20},  // 2.5 rounds up
        {"burnable=\"1\" requires_oxygen=\"0\"", 1u << 16 | 2u << 20},
        {"on_fire=\"1\"", 1u << 17 | 1u << 19 | 2u << 20},
        {"tags=\"[fire_lava]\"", 1u << 17 | 1u << 19 | 2u << 20},
        {"tags=\"[hot],[water]\"", 1u << 17 | 1u << 18 | 1u << 19 | 2u << 20},
    };
    for (const auto& [attrs, word] : cases) {
        MaterialTable t = test::final_material_table(std::string("<CellData name=\"m\" ") + attrs + "/>");
        EXPECT_EQ(material_fire_word(t.materials[0]), word) << attrs;
    }
}

// Two materials give 2 x 12 = 24 words, and the second record starts at word 12. Material a sets
// values outside their ranges, while b leaves them out and so shows the defaults.
TEST(GpuMaterial, RecordWords) {
    MaterialTable t = test::final_material_table(R"(
        <CellData name="a" cell_type="liquid" wang_color="00123456" density="2.5" liquid_viscosity="70"
                  liquid_sticks_to_ceiling="150" gas_speed="300" lifetime="-1" durability="3.5"
                  generates_flames="-4" generates_smoke="300" autoignition_temperature="12.9" />
        <CellData name="b" wang_color="ff000000"><Graphics color="80ffffff" /></CellData>)");
    const std::vector<uint32_t> w = build_material_gpu_table(t);
    ASSERT_EQ(w.size(), 24u);
    EXPECT_EQ(w[0], 0xFF123456u);  // wang colour, opaque
    EXPECT_EQ(w[2], std::bit_cast<uint32_t>(2.5f));
    EXPECT_EQ(w[3], std::bit_cast<uint32_t>(0.5f));
    // Words 3, 5 and 6 come from properties that material a does not set, so these are default
    // values.
    EXPECT_EQ(w[4], 70u | 100u << 16);
    // Two 16-bit halves: the viscosity of 70 below, and above it the ceiling value, where 150 is
    // limited to 100.
    EXPECT_EQ(w[5], std::bit_cast<uint32_t>(0.8f));
    EXPECT_EQ(w[6], std::bit_cast<uint32_t>(0.9f));
    // The gas speed of 300 keeps only its low byte, 300 - 256 = 44. The byte fields of word 11 are
    // clamped instead.
    EXPECT_EQ(w[7], 44u | 100u << 8 | 100u << 16 | 90u << 24);
    // A lifetime of -1 is stored as a signed number, which sets all 32 bits.
    EXPECT_EQ(w[8], 0xFFFFFFFFu);
    EXPECT_EQ(w[9], std::bit_cast<uint32_t>(3.5f));
    // From the low byte up: 12.9 cut to 12, a default of 10, smoke 300 clamped to 255, and flames
    // -4 clamped to 0.
    EXPECT_EQ(w[11], 12u | 10u << 8 | 255u << 16 | 0u << 24);
    EXPECT_EQ(w[12], 0x80FFFFFFu);  // the graphics colour wins and keeps its alpha
    EXPECT_EQ(w[12 + 4], 50u);
    EXPECT_EQ(w[12 + 9], 0u);
    EXPECT_EQ(w[12 + 11], 100u | 10u << 8 | 0u << 16 | 30u << 24);
}

// Materials that name the same file share one block of texels, and b gets the file through its
// parent. Missing and undecodable files leave an all-zero entry and do not stop the load.
TEST(GpuMaterial, SharedTexturesAreLoadedOnce) {
    test::ScratchArchive archive({
        {"data/t.png", encode_png_argb(2, 1, {0xFF010203, 0x80040506})},
        {"data/u.png", encode_png_argb(1, 1, {0xFF0A0B0C})},
        {"data/bad.png", test::bytes_of("not a png")},
    });
    MaterialTable t = test::final_material_table(R"(
        <CellData name="a"><Graphics texture_file="data/t.png" /></CellData>
        <CellDataChild name="b" _parent="a" />
        <CellData name="c"><Graphics texture_file="data/missing.png" /></CellData>
        <CellData name="d" />
        <CellData name="e"><Graphics texture_file="data/u.png" /></CellData>
        <CellData name="f"><Graphics texture_file="data/bad.png" /></CellData>)");
    testing::internal::CaptureStdout();
    MaterialTextures tex = load_material_textures(archive.wak(), t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "material textures: 4 files, 4 texels\n");
    // Texel 0 is a filler, so real textures start at offset 1 and an offset of 0 can mean no
    // texture. The filler counts in the printed total: 1 + 2 + 1 = 4.
    EXPECT_EQ(tex.texels, (std::vector<uint32_t>{0, 0xFF010203, 0x80040506, 0xFF0A0B0C}));
    // Each entry is offset, width, height and a zero. The 2 x 1 picture starts at 1, so the next
    // one starts at 1 + 2 = 3.
    EXPECT_EQ(tex.index,
              (std::vector<uint32_t>{1, 2, 1, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 1, 0, 0, 0, 0, 0}));
    // Four distinct names were tried, including the missing and the broken file.
    EXPECT_EQ(tex.file_count, 4u);
}

// A tag gets the next free bit when it is first asked for, with or without brackets around the
// name. Each new tag sends the masks of all materials again, and a repeated one sends nothing.
TEST(GpuMaterial, TagBitsAreHandedOutOnceUpTo32) {
    MaterialTable t = test::final_material_table(R"(
        <CellData name="a" tags="[burnable],[t5]" /><CellData name="b" tags="[meltable]" />
        <CellData name="c" tags="[burnable]" />)");
    MaterialTagBits bits;
    std::vector<std::pair<size_t, std::vector<uint32_t>>> writes;
    bits.attach(&t, [&](size_t at, std::span<const uint32_t> m) {
        writes.emplace_back(at, std::vector(m.begin(), m.end()));
    });

    EXPECT_EQ(bits.bit("[burnable]"), 0);
    EXPECT_EQ(bits.bit("burnable"), 0);
    EXPECT_EQ(bits.bit("meltable"), 1);
    ASSERT_EQ(writes.size(), 2u);  // a known tag writes nothing
    // The masks start at word 8 x 3 + 1024 = 1048 for three materials, the same formula that the
    // layout test checks for tag_masks.
    EXPECT_EQ(writes[0].first, 8u * 3 + 1024);
    EXPECT_EQ(writes[0].second, (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(writes[1].second, (std::vector<uint32_t>{1, 2, 1}));
    // Two bits are taken, so t2 to t31 fill the other 30, and each name happens to match its bit
    // number.
    for (int i = 2; i < 32; ++i) EXPECT_EQ(bits.bit("t" + std::to_string(i)), i);
    // Material a has burnable at bit 0 and t5 at bit 5.
    EXPECT_EQ(bits.masks()[0], 1u | 1u << 5);
    // With all 32 bits used a new tag gets -1 and causes no write, while known tags still resolve.
    // That leaves exactly 32 writes, one per bit.
    EXPECT_EQ(bits.bit("one_too_many"), -1);
    EXPECT_EQ(bits.bit("[t31]"), 31);
    EXPECT_EQ(writes.size(), 32u);
}

// The offsets depend only on the material count, and regions must follow each other without
// overlap. With 900 materials the masks start at 8224 and the fire palette at 9124, exactly 900
// words later.
TEST(GpuMaterial, MatTablesLayout) {
    const MatTablesLayout l{900};
    EXPECT_EQ(l.word_count(), 12u * 900 + 68736);
    EXPECT_EQ(l.tag_masks(), 8u * 900 + 1024);
    EXPECT_EQ(l.fire_palette(), 9u * 900 + 1024);
    EXPECT_EQ(l.fire_glow_palette(), l.fire_palette() + 48);
    EXPECT_EQ(l.lava_palette(), l.fire_glow_palette() + 48);
    EXPECT_EQ(l.fire_color_index(), l.lava_palette() + 36);
    EXPECT_EQ(l.temperature(), 10u * 900 + 68728);
    // The temperature region closes the buffer: 77728 + 1800 + 8 = 79536, which equals word_count.
    EXPECT_EQ(l.temperature() + 2 * 900 + 8, l.word_count());
}

}  // namespace
}  // namespace kr
