// The sky buffer's start contents: the atlas, or the stand-in for one that
// did not load, with the per-frame block after it and its index in word 60.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "sky/sky_atlas.h"
#include "sky/sky_buffer.h"
#include "sky/sky_layout.h"

namespace kr {
namespace {

TEST(SkyAtlas, BufferAppendsTheFrameBlockAndNamesItInWord60) {
    // An archive without any sky picture: the stand-in of 1104 zero words.
    test::ScratchArchive bare({{"data/other.txt", test::bytes_of("x")}});
    const std::vector<uint32_t> stand_in = sky_buffer_words(load_sky_textures(bare.wak()));
    ASSERT_EQ(stand_in.size(), 1104u + 200u);
    EXPECT_EQ(stand_in[60], 1104u);
    for (size_t i = 0; i < stand_in.size(); ++i)
        if (i != 60) {
            ASSERT_EQ(stand_in[i], 0u) << i;
        }

    // The demo game's atlas keeps its words; the block follows its pixels.
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    const SkyAtlas atlas = load_sky_textures(demo);
    ASSERT_FALSE(atlas.empty()) << "the demo game's sky pictures";
    const std::vector<uint32_t> words = sky_buffer_words(atlas);
    ASSERT_EQ(words.size(), atlas.size() + kSkyBlockWords);
    EXPECT_EQ(words[kSkyBlockWord], atlas.size());
    EXPECT_TRUE(std::equal(atlas.begin() + kSkyBlockWord + 1, atlas.end(), words.begin() + kSkyBlockWord + 1));
}

}  // namespace
}  // namespace kr
