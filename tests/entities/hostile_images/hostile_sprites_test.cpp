/*
 * Reads sprite files whose numbers are far out of range and checks that the reader copes. One test
 * places frames at the limits of int, where they must come out transparent; the other gives the
 * sheet a huge width in its header, which must make the read fail. Both pack a small picture and
 * its XML into a scratch archive and go through read_sprite_xml.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "entities/sprite_frames.h"
#include "matgfx/png_encoder.h"

namespace kr {
namespace {

std::vector<uint8_t> sprite_xml(const std::string& sheet, const std::string& animation) {
    return test::bytes_of("<Sprite filename=\"" + sheet + "\">" + animation + "</Sprite>");
}

TEST(HostileImages, SpriteFramesFarOutsideTheSheetAreTransparent) {
    // With three frames of width 2 starting at 2147483647, the second would start past the range
    // of int. frames_per_row="1" stacks the frames, so the second case does the same in y.
    const char* animations[] = {
        R"(<RectAnimation pos_x="2147483647" frame_width="2" frame_height="2" frame_count="3"/>)",
        R"(<RectAnimation pos_y="2147483647" frame_width="2" frame_height="2" frame_count="3" frames_per_row="1"/>)",
        R"(<RectAnimation pos_x="-2147483648" pos_y="-2147483648" frame_width="2" frame_height="2"/>)",
    };
    for (const char* animation : animations) {
        SCOPED_TRACE(animation);
        test::ScratchArchive archive({{"data/s.png", encode_png_argb(2, 2, std::vector<uint32_t>(4, 0xFF112233))},
                                      {"data/s.xml", sprite_xml("data/s.png", animation)}});
        const SpriteFrames f = read_sprite_xml(archive.wak(), "data/s.xml", "", true);
        ASSERT_TRUE(f.ok);
        // The sheet has no zero pixel, so a word taken from it by mistake would show up here.
        EXPECT_EQ(f.pixels, std::vector<uint32_t>(f.pixels.size(), 0u));
    }
}

TEST(HostileImages, SpriteSheetWithAnImpossibleHeaderIsNotRead) {
    std::vector<uint8_t> png = encode_png_argb(2, 2, std::vector<uint32_t>(4, 0xFF112233));
    // The width is stored high byte first at byte 16 of a PNG, after the signature (8 bytes) and
    // the chunk's length and type (4 each). The bytes become 7F FF FF FF.
    for (int i = 0; i < 4; ++i) png[16 + size_t(i)] = i ? 0xFF : 0x7F;  // width 2^31 - 1
    test::ScratchArchive archive({{"data/s.png", png},
                                  {"data/s.xml",
                                   sprite_xml("data/s.png", R"(<RectAnimation frame_width="2" frame_height="2"/>)")}});
    EXPECT_FALSE(read_sprite_xml(archive.wak(), "data/s.xml", "", true).ok);
}

}  // namespace
}  // namespace kr
