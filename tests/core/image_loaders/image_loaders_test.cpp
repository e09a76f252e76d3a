/*
 * Checks the two image loaders end to end, from files packed into a scratch archive to the pixels
 * that come out of the installed hooks. The picture is encoded from known words, so each loader's
 * result can be compared with them exactly. The script paints that same picture into its map,
 * which ties the second loader to the first file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/glue/image_loader_hooks.h"
#include "data/fixtures/scratch_archive.h"
#include "data/image.h"
#include "lua/api_biome_map.h"
#include "matgfx/png_encoder.h"
#include "world/biome_map.h"

namespace kr::test {
namespace {

// The loaders start-up installs read the archive: the picture loader gives
// 0xAARRGGBB words, the biome-map loader runs a painting script into bytes R, G, B, A.
TEST(ImageLoaderHooks, BothLoadersReadTheArchive) {
    const std::vector<uint32_t> argb = {0xFF112233u, 0x80445566u};
    const std::string script = "BiomeMapSetSize(2, 1) BiomeMapLoadImage(0, 0, 'data/kr/pair.png')";
    ScratchArchive archive({{"data/kr/pair.png", encode_png_argb(2, 1, argb)},
                            {"data/kr/not_a_png.png", bytes_of("text")},
                            {"data/kr/map.lua", bytes_of(script)}});
    install_image_loaders(archive.wak(), 5);
    // The hooks outlive the test, so they are cleared even when an ASSERT returns early. Being
    // declared after the archive, this object is destroyed first.
    struct Reset {
        ~Reset() {
            set_image_pixel_loader(nullptr);
            set_biome_map_image_loader(nullptr);
        }
    } reset;

    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(image_pixel_loader()("data/kr/pair.png", w, h, pixels));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(pixels, argb);
    EXPECT_FALSE(image_pixel_loader()("data/kr/missing.png", w, h, pixels));
    EXPECT_FALSE(image_pixel_loader()("data/kr/not_a_png.png", w, h, pixels));

    Image map;
    ASSERT_TRUE(biome_map_image_loader()("data/kr/map.lua", map));
    ASSERT_EQ(map.width, 2);
    EXPECT_EQ(map.pixels, (std::vector<uint32_t>{argb_to_rgba(argb[0]), argb_to_rgba(argb[1])}));
}

}  // namespace
}  // namespace kr::test
