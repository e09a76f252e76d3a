// Font files read by substring search, and text drawn and measured with a
// loaded font and with the built-in one.
#include <gtest/gtest.h>

#include <string>

#include "canvas_fixture.h"
#include "data/fixtures/scratch_archive.h"
#include "matgfx/png_encoder.h"
#include "ui/bitmap_font.h"

namespace kr::test {
namespace {

// A font from the given XML over a 4 x 2 texture: a bright texel (0, 0), a dark
// outline texel (1, 0), a faint texel (2, 0), a clear one (3, 0), row 1 bright.
BitmapFont font_of(const std::string& xml) {
    const std::vector<uint32_t> tex = {0xFFFFFFFFu, 0xFF202020u, 0x7FFFFFFFu, 0,
                                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const ScratchArchive archive({{"data/fonts/f.xml", bytes_of(xml)}, {"data/fonts/f.png", encode_png_argb(4, 2, tex)}});
    return load_bitmap_font(archive.wak(), "data/fonts/f.xml");
}

const char* kTexture = "<Texture>data/fonts/f.png</Texture>";

TEST(BitmapFont, SettingsAndGlyphsReadBySubstring) {
    struct Case {
        const char* xml;
        int32_t line_height;
    } cases[] = {{"<LineHeight> 9 </LineHeight>", 9},
                 {"<LineHeight>  </LineHeight>", 7},
                 {"<Other/>", 7},
                 {"<LineHeight>99999999999</LineHeight>", 2147483647},
                 {"<LineHeight>-99999999999</LineHeight>", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(font_of(c.xml).line_height, c.line_height) << c.xml;

    const BitmapFont f = font_of(std::string(kTexture) +
                                 "<QuadChar id=\"300\" rect_x=\"1\" width=\"4\"/>"
                                 "<QuadChar id = \"5\" rect_w=\"2\" width=\"3\"/>"
                                 "<QuadChar id=\"65\" rect_x=\"0\" rect_y=\"1\" rect_w=\"4\" rect_h=\"1\" "
                                 "offset_y=\"2\" width=\"5\"/>");
    EXPECT_TRUE(f.usable());
    EXPECT_TRUE(f.glyphs[0].present);  // the id with spaces reads as 0
    EXPECT_EQ(f.glyphs[0].rect_w, 2);
    EXPECT_EQ(f.glyphs[0].width, 3);
    EXPECT_FALSE(f.glyphs[5].present);
    EXPECT_FALSE(f.glyphs[44].present);
    EXPECT_EQ(f.glyphs[65].offset_y, 2);
    int present = 0;
    for (const FontGlyph& g : f.glyphs) present += g.present;
    EXPECT_EQ(present, 2);
    EXPECT_FALSE(font_of("<Texture>data/fonts/none.png</Texture>").usable());
}

TEST(BitmapFont, LoadedFontDrawsInTheCallersColour) {
    const BitmapFont f = font_of(std::string(kTexture) + "<CharSpace>1</CharSpace><WordSpace>4</WordSpace>"
                                 "<QuadChar id=\"66\" rect_x=\"0\" rect_y=\"0\" rect_w=\"4\" rect_h=\"1\" width=\"5\"/>");
    struct Case {
        bool shadow;
        uint32_t colour;
        uint32_t bright, dark;  // texels (0, 0) and (1, 0) on the canvas
    } cases[] = {{false, 0xFF10C020u, 0xFF10C020u, 0},
                 {true, 0xFF10C020u, 0xFF10C020u, 0xDC000000u},
                 {true, 0x64FFFFFFu, 0x64FFFFFFu, 0x64000000u}};
    for (const Case& c : cases) {
        CanvasFixture fx(64, 32);
        fx.canvas.font = &f;
        fx.canvas.draw_text(2, 3, "\nB", c.colour, 1, c.shadow);
        // The line feed has no glyph: the pen moves word_space + char_space.
        EXPECT_EQ(fx.at(7, 3), c.bright);
        EXPECT_EQ(fx.at(8, 3), c.dark);
        EXPECT_EQ(fx.at(9, 3), 0u);  // alpha 127 is never drawn
        EXPECT_EQ(fx.drawn().size(), c.shadow ? 2u : 1u);
        EXPECT_EQ(fx.canvas.text_width("\nB", 2), 2 * (4 + 1 + 5 + 1));
        EXPECT_EQ(fx.canvas.text_width("", 2), 0);
    }
}

// A glyph visits the texels its rectangle shares with the texture, however
// large or far off the rectangle is: at most the texture's 8 here.
TEST(BitmapFont, HugeGlyphRectangleDrawsOnlyItsTexels) {
    const BitmapFont f = font_of(std::string(kTexture) +
                                 "<QuadChar id=\"66\" rect_x=\"0\" rect_y=\"1\" rect_w=\"2000000000\" "
                                 "rect_h=\"2000000000\" width=\"5\"/>");
    CanvasFixture fx(64, 32);
    fx.canvas.font = &f;
    fx.canvas.draw_text(0, 0, "BB", 0xFFFFFFFFu, 1, false);
    EXPECT_EQ(fx.drawn().size(), 8u);

    constexpr int32_t kBig = 2147483647, kLow = -2147483647 - 1;
    struct Case {
        int32_t rect_x, rect_y, rect_w, rect_h;
        int64_t texels;
    } cases[] = {{0, 1, 2000000000, 2000000000, 4},
                 {-1000000000, -1000000000, kBig, kBig, 8},
                 {kLow, kLow, kBig, kBig, 0},
                 {-3, 0, kBig, 1, 4},
                 {3, 1, kBig, kBig, 1},
                 {kBig, kBig, kBig, kBig, 0},
                 {kLow, 0, 4, 2, 0},
                 {0, 0, kLow, kLow, 0},
                 {1, 0, 2, 2, 4}};
    for (const Case& c : cases) {
        FontGlyph g;
        g.rect_x = c.rect_x, g.rect_y = c.rect_y, g.rect_w = c.rect_w, g.rect_h = c.rect_h;
        const GlyphTexels in = glyph_texels(g, f.texture);
        EXPECT_EQ(in.count(), c.texels) << c.rect_x << " " << c.rect_y << " " << c.rect_w << " " << c.rect_h;
        if (in.count() == 0) continue;
        // Every texel visited is inside the texture.
        EXPECT_GE(c.rect_x + in.c0, 0);
        EXPECT_LE(c.rect_x + in.c1, f.texture.width);
        EXPECT_GE(c.rect_y + in.r0, 0);
        EXPECT_LE(c.rect_y + in.r1, f.texture.height);
    }
}

TEST(BitmapFont, BuiltInFont) {
    CanvasFixture fx(64, 32);
    fx.canvas.draw_text(0, 0, "!", 0xFFFFFFFFu, 1, true);
    EXPECT_EQ(fx.at(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(fx.at(3, 1), 0xC8000000u);  // the shadow a step down-right, alpha 200
    EXPECT_EQ(fx.at(3, 6), 0u);           // the gap of '!' shows its shadow only one row down
    EXPECT_EQ(fx.at(3, 7), 0xC8000000u);

    CanvasFixture faint(64, 32);
    faint.canvas.draw_text(0, 0, "!", 0x64FFFFFFu, 2, true);
    EXPECT_EQ(faint.at(6, 2), 0x64000000u);

    // Two UTF-8 bytes leave a gap of 12 x scale before the next letter.
    CanvasFixture utf(64, 32);
    utf.canvas.draw_text(0, 0, "\xC3\xA9!", 0xFFFFFFFFu, 2, false);
    const auto d = utf.drawn();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.front().first, 24 + 4);

    EXPECT_EQ(fx.canvas.text_width("", 1), 0);
    EXPECT_EQ(fx.canvas.text_width("ab", 2), 22);
}

}  // namespace
}  // namespace kr::test
