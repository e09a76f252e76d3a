/*
 * Checks that pictures with impossible headers are refused before their sizes are believed. Each
 * test starts from a valid picture made by an encoder or template maker and overwrites a few
 * header bytes, so the refusal can be traced to that change. The PLZ decoder and scene loader
 * report it by returning false and leaving their output alone, while the biome map and the tile
 * set builder throw an error whose text is compared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "data/image.h"
#include "matgfx/png_encoder.h"
#include "plzwrite/fastlz_encoder.h"
#include "world/biome_map.h"
#include "world/herringbone.h"
#include "world/scene_image.h"

namespace kr {
namespace {

// Writes the lowest byte first and overwrites in place, so at + 4 must lie within the data.
// 0x7FFFFFFF at 4 puts FF FF FF 7F in bytes 4 to 7.
void put_le32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(HostileImages, PlzHeadersAreRefused) {
    // The 16 bytes are 2 * 2 pixels of 4 bytes each.
    const std::vector<uint8_t> good = encode_plz(2, 2, std::vector<uint8_t>(16, 0x5A));
    struct Case {
        const char* what;
        size_t at;  // the header word changed
        uint32_t value;
        size_t keep;  // bytes of the file kept; 0 keeps all
    };
    // A width of 2^31 - 1 with two rows of 4-byte pixels would ask for 17179869176 bytes, far more
    // than 32 bits can count.
    const Case cases[] = {
        {"width 0", 4, 0, 0},
        {"height 0", 8, 0, 0},
        {"width 2^31 - 1", 4, 0x7FFFFFFF, 0},
        {"height 2^31 - 1", 8, 0x7FFFFFFF, 0},
        {"bytes per pixel 0", 12, 0, 0},
        {"bytes per pixel 255", 12, 255, 0},
        {"header longer than the file", 0, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> plz = good;
        put_le32(plz, c.at, c.value);
        if (c.keep) plz.resize(c.keep);
        Image out;
        // No case uses a width of 9, so finding it afterwards shows that the failed call did not
        // touch the output.
        out.width = 9;
        EXPECT_FALSE(decode_plz(plz.data(), plz.size(), out));
        EXPECT_EQ(out.width, 9);
        // The same bytes go through the archive as well, since the scene loader must pass the
        // refusal on.
        test::ScratchArchive archive({{"data/s.plz", plz}});
        EXPECT_FALSE(load_scene_image(archive.wak(), "data/s.plz", out));
        EXPECT_EQ(out.width, 9);
    }
}

TEST(HostileImages, BiomeMapWithAnImpossiblePictureHeaderIsNotLoaded) {
    std::vector<uint8_t> png = encode_png_argb(1, 1, {0xFF000000});
    // In a PNG the width starts at byte 16 and the height at byte 20, after the signature, the
    // chunk length and the chunk name. Both are stored highest byte first, hence 7F FF FF FF.
    for (int i = 0; i < 4; ++i) png[16 + size_t(i)] = png[20 + size_t(i)] = i ? 0xFF : 0x7F;  // 2^31 - 1 square
    test::ScratchArchive archive({{"data/biome/_biomes_all.xml",
                                   test::bytes_of("<BiomesToLoad biome_image_map=\"data/m.png\"></BiomesToLoad>")},
                                  {"data/m.png", png}});
    try {
        BiomeMap map(archive.wak(), "data/biome/_biomes_all.xml");
        FAIL() << "the biome map loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cannot load data/m.png");
    }
}

// The wang template's tile header sits xor-coded in the last nine bytes of its top row.
void set_tile_header(std::vector<uint8_t>& rgb, int w, const std::vector<uint8_t>& header) {
    // Byte i goes i places back from the end of the top row and is xored with the low 8 bits of i
    // * 55. For i = 2 the key is 110, so a 2 is stored as 108.
    for (size_t i = 0; i < header.size(); ++i) rgb[size_t(w) * 3 - 1 - i] = uint8_t(header[i] ^ (i * 55));
}

TEST(HostileImages, WangTileHeadersLargerThanTheTemplateAreRefused) {
    const Image tmpl = make_wang_template(4, 2);
    std::vector<uint8_t> rgb(tmpl.pixels.size() * 3);
    // Each 32-bit pixel becomes three bytes, lowest first, and its top byte is dropped.
    for (size_t i = 0; i < tmpl.pixels.size(); ++i)
        for (size_t k = 0; k < 3; ++k) rgb[i * 3 + k] = uint8_t(tmpl.pixels[i] >> (8 * k));
    // The unchanged template must build, otherwise the refusals below would prove nothing about
    // the header.
    EXPECT_NO_THROW(build_herringbone_tileset(rgb, tmpl.width, tmpl.height));
    struct Case {
        const char* what;
        std::vector<uint8_t> header;  // edge colours 0..5, vary x, vary y, short side
        const char* error;
    };
    const Case cases[] = {
        // Counts whose picture size overflows a 32-bit sum.
        {"edge colours 255", {32, 32, 32, 32, 255, 255, 64, 64, 255}, "image too small for configuration"},
        {"one more colour than drawn", {2, 2, 2, 2, 2, 3, 1, 1, 4}, "image too small for configuration"},
        {"no colours", {0, 2, 2, 2, 2, 2, 1, 1, 4}, "template has no tile header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes a new copy, so no header is left over from the case before.
        std::vector<uint8_t> bad = rgb;
        set_tile_header(bad, tmpl.width, c.header);
        try {
            build_herringbone_tileset(bad, tmpl.width, tmpl.height);
            ADD_FAILURE() << "the template was taken";
        } catch (const std::runtime_error& e) {
            // The whole text is compared because the cases fail for two different reasons.
            EXPECT_EQ(std::string(e.what()), std::string("stbhw_build_tileset_from_image failed: ") + c.error);
        }
    }
}

}  // namespace
}  // namespace kr
