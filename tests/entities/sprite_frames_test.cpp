// Sprite pictures: frames cut by sprite XML files, their timing and failures,
// premultiplying, tinting and the packed instance words.
#include <gtest/gtest.h>

#include "entities/sprite_frames.h"
#include "entity_test_support.h"

namespace kr {
namespace {

// An 8 x 6 sheet whose every pixel names its own position: 0xFF00XXYY.
std::vector<uint32_t> position_sheet() {
    // Pixels are pushed row by row, so (x, y) sits at index y * 8 + x: pixel (3, 2) is number 19
    // and holds 0xFF000302. A test can read off from a cut frame's value which sheet pixel it came
    // from.
    std::vector<uint32_t> px;
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 8; ++x) px.push_back(0xFF000000u | x << 8 | y);
    return px;
}

// The sprites built here share the sheet and the offsets 3.5 and -2. root_attrs lands inside the
// opening Sprite tag, which is how two.xml sets its default_animation; the literal ends in a space
// so that the attribute can follow directly.
std::string sprite_xml(const std::string& animations, const std::string& root_attrs = "") {
    return R"(<Sprite filename="data/spr/sheet.png" offset_x="3.5" offset_y="-2" )" + root_attrs + ">" + animations +
           "</Sprite>";
}

const std::map<std::string, std::string>& files() {
    // Built on the first call and shared by the tests after that, so it has to stay const.
    static const std::map<std::string, std::string> f = {
        {"data/spr/sheet.png", test::png_file(8, 6, position_sheet())},
        {"data/spr/ten.xml", sprite_xml(R"(<RectAnimation name="run" frame_width="2" frame_height="2" frame_count="10"
                        frames_per_row="4" frame_wait="0.25"/>)")},
        {"data/spr/quick.xml",
         sprite_xml(R"(<RectAnimation name="run" frame_width="2" frame_height="2" frame_wait="0.005"/>)")},
        {"data/spr/two.xml", sprite_xml(R"(<RectAnimation name="first" pos_x="2" frame_width="2" frame_height="3"/>
                                          <RectAnimation name="second" pos_y="3" frame_width="4" frame_height="3"/>)",
                                        R"(default_animation="second")")},
        {"data/spr/edge.xml", sprite_xml(R"(<RectAnimation pos_x="6" frame_width="4" frame_height="2"/>)")},
        {"data/spr/huge.xml", sprite_xml(R"(<RectAnimation name="stand" frame_width="513" frame_height="2"/>)")},
        {"data/spr/no_image.xml", R"(<Sprite filename="data/spr/none.png"/>)"},
        {"data/spr/not_sprite.xml", R"(<Entity/>)"},
        {"data/spr/broken.xml", R"(<Sprite)"},
    };
    return f;
}

// Googletest makes a new fixture for each test, so each one reads from an archive of its own.
struct SpriteFramesTest : ::testing::Test {
    std::unique_ptr<Wak> wak = test::make_archive(files());
};

// Four frames of width 2 fill a row of the 8-pixel sheet, so ten frames take three rows, the last
// holding only frames 8 and 9.
TEST_F(SpriteFramesTest, FramesRunAlongRowsOfTheSheet) {
    const SpriteFrames f = read_sprite_xml(*wak, "data/spr/ten.xml", "run", true);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.frames, 10);
    EXPECT_EQ(f.width, 2);
    EXPECT_EQ(f.height, 2);
    // 0.25 seconds at 60 ticks a second.
    EXPECT_EQ(f.ticks, 15);
    EXPECT_EQ(f.offset_x, 3.5f);
    EXPECT_EQ(f.offset_y, -2.0f);
    // 10 frames of 2 x 2 pixels, stored one whole frame after another and not as a strip of sheet
    // rows.
    ASSERT_EQ(f.pixels.size(), 40u);
    for (int i = 0; i < 10; ++i) {
        // Frame 9 starts at x = (9 % 4) * 2 = 2, y = (9 / 4) * 2 = 4, so its first pixel is
        // 0xFF000204 and its last, at + 3, is 0xFF000305.
        const uint32_t x = uint32_t(i % 4) * 2, y = uint32_t(i / 4) * 2;
        SCOPED_TRACE(i);
        EXPECT_EQ(f.pixels[size_t(i) * 4], 0xFF000000u | x << 8 | y);
        EXPECT_EQ(f.pixels[size_t(i) * 4 + 3], 0xFF000000u | (x + 1) << 8 | (y + 1));
    }
    // 0.005 seconds is 0.3 of a tick; a frame still has to last one whole tick.
    EXPECT_EQ(read_sprite_xml(*wak, "data/spr/quick.xml", "run", true).ticks, 1);

    // Pixels of a frame that reach past the sheet stay blank.
    const SpriteFrames edge = read_sprite_xml(*wak, "data/spr/edge.xml", "", false);
    ASSERT_TRUE(edge.ok);
    // The frame starts at x = 6 and is 4 wide: columns 6 and 7 lie on the sheet, 8 and 9 do not.
    // Index 1 is the last real column and index 2 the first blank one.
    EXPECT_EQ(edge.pixels[1], 0xFF000700u);
    EXPECT_EQ(edge.pixels[2], 0u);
}

TEST_F(SpriteFramesTest, PicturesAndMissingAnimations) {
    const SpriteFrames png = read_sprite_xml(*wak, "data/spr/sheet.png", "stand", false);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.frames, 1);
    EXPECT_EQ(png.ticks, 6);
    EXPECT_EQ(png.width, 8);
    EXPECT_EQ(png.height, 6);
    EXPECT_EQ(png.pixels, position_sheet());
    // A plain picture has no animation called "stand", so the strict read fails where the lenient
    // one above gave the whole picture as one frame.
    EXPECT_FALSE(read_sprite_xml(*wak, "data/spr/sheet.png", "stand", true).ok);

    // A missing animation falls back to the first one unless strict; none asked takes the default.
    const SpriteFrames fallback = read_sprite_xml(*wak, "data/spr/two.xml", "walk", false);
    ASSERT_TRUE(fallback.ok);
    EXPECT_EQ(fallback.width, 2);
    // The animation "first" begins at pos_x = 2, so this value tells it from "second", which
    // begins at pos_y = 3.
    EXPECT_EQ(fallback.pixels[0], 0xFF000200u);
    EXPECT_FALSE(read_sprite_xml(*wak, "data/spr/two.xml", "walk", true).ok);
    // Strict concerns only a name that was asked for and not found; an empty name takes
    // default_animation, here the second one, and succeeds.
    const SpriteFrames by_default = read_sprite_xml(*wak, "data/spr/two.xml", "", true);
    ASSERT_TRUE(by_default.ok);
    EXPECT_EQ(by_default.width, 4);
    EXPECT_EQ(by_default.pixels[0], 0xFF000003u);

    std::vector<uint32_t> first;
    int w = 0, h = 0;
    ASSERT_TRUE(load_sprite_frames_sized(*wak, "data/spr/ten.xml", "run", first, w, h));
    // Only the first frame's 2 x 2 pixels come back, not the 40 of the whole animation.
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
}

TEST_F(SpriteFramesTest, UnreadableSpritesFailAndLeaveTheOutputAlone) {
    // The failures differ: a frame 513 pixels wide, an image that is not in the archive, a wrong
    // root element, malformed XML and two absent files. Reaching past the sheet is not among them,
    // as edge.xml loads.
    for (const char* path : {"data/spr/huge.xml", "data/spr/no_image.xml", "data/spr/not_sprite.xml",
                             "data/spr/broken.xml", "data/spr/missing.xml", "data/spr/missing.png"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(read_sprite_xml(*wak, path, "stand", false).ok);
        SpriteFrames out;
        // A marker width that would be lost if a failed load cleared or partly filled its output.
        out.width = 77;
        EXPECT_FALSE(load_sprite_frames(*wak, path, "stand", out));
        EXPECT_EQ(out.width, 77);
    }
}

TEST(SpritePixels, PremultiplyKeepsAlphaThreeOnColouredPixels) {
    std::vector<uint32_t> px = {0x80FF0000u, 0x00FFFFFFu, 0xFF000000u, 0xFF102030u, 0x01010101u};
    // In the first pixel red becomes 255 * 128 / 255 = 128 (0x80) and alpha becomes 3. A pixel
    // whose colour ends up black turns into 0 altogether, alpha included: opaque black does, and
    // so does 0x01010101, whose channels round down to nothing.
    premultiply_pixels(px);
    EXPECT_EQ(px, (std::vector<uint32_t>{0x03800000u, 0u, 0u, 0x03102030u, 0u}));
}

TEST(SpritePixels, TintScalesTheMaterialColourByBrightness) {
    std::vector<uint32_t> red = {0xFFFF0000u, 0x40123456u};
    ASSERT_TRUE(tint_pixels(red, 0x6040A0u));
    // Each material channel is scaled and cut to a whole number: 96 * 0.8 = 76 (0x4C), 64 * 0.8 =
    // 51 (0x33), 160 * 0.8 = 128 (0x80).
    EXPECT_EQ(red[0], 0xFF4C3380u);  // s = 0.8
    EXPECT_EQ(red[1], 0x40123456u);  // not opaque: kept

    std::vector<uint32_t> black = {0xFF000000u};
    ASSERT_TRUE(tint_pixels(black, 0xF02030u));
    EXPECT_EQ(black[0], 0xFFFF2334u);  // s = 1.1, red cut to 255

    // The second pixel, opaque with some blue, makes the whole picture refuse the tint. The red
    // pixel before it must stay as it was, so a refusal may not leave a half-tinted picture.
    std::vector<uint32_t> blue = {0xFFFF0000u, 0xFF000001u};
    EXPECT_FALSE(tint_pixels(blue, 0x6040A0u));
    EXPECT_EQ(blue[0], 0xFFFF0000u);
    // Alpha 0x7F is not opaque, so there is nothing to tint and the call reports false.
    std::vector<uint32_t> clear = {0x7FFF0000u};
    EXPECT_FALSE(tint_pixels(clear, 0x6040A0u));
}

TEST(SpritePixels, PackedInstanceWords) {
    SpriteInstance s;
    s.slot = 7;
    s.offset_x = -3;
    s.offset_y = 4;
    s.z_index = 1.5f;
    s.stand = {100, 8, 9, 2, 15};
    s.walk = {200, 6, 5, 3, 4};
    std::vector<uint32_t> words = {42};
    pack_body_image(s, words);
    // The sprite's 16 words go after the 42 already there. z_index is stored in hundredths (1.5
    // becomes 150), a negative offset as its two's complement, and the last two numbers of stand
    // and walk share one word, the fifth in the high half: 15 << 16 | 2.
    EXPECT_EQ(words, (std::vector<uint32_t>{42, 7, uint32_t(-3), 4, 150, 100, 8, 9, 15u << 16 | 2, 200, 6, 5,
                                            4u << 16 | 3, 0, 0, 0, 0}));
    s.z_index = -0.125f;
    words.clear();
    pack_body_image(s, words);
    ASSERT_EQ(words.size(), kBodyImageWords);
    // The vector was cleared, so the z word is at index 3 here and not 4. -0.125 * 100 is -12.5,
    // which plain truncation would turn into -12.
    EXPECT_EQ(int32_t(words[3]), -13);  // halves away from zero
}

}  // namespace
}  // namespace kr
