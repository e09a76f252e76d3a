// The canvas's pixel rule, its primitives' shapes and clipping, the clear's
// contract with the upload, and format_number, as one table of small scenes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "canvas_fixture.h"
#include "data/image.h"

namespace kr {
namespace {

// One row of the table. The fixture is passed by reference because its canvas points into the
// fixture's own storage; a copy would draw into one buffer and check another.
struct Scene {
    const char* name;
    std::function<void(CanvasFixture&)> run;  // draws and checks
};

// A picture filled with one word, which a scene then edits texel by texel.
Image picture(int32_t w, int32_t h, uint32_t word) {
    Image im;
    im.width = w;
    im.height = h;
    im.pixels.assign(size_t(w) * size_t(h), word);
    return im;
}

TEST(OverlayCanvas, Scenes) {
    const std::vector<Scene> scenes = {
        {"white a128 over opaque black",
         [](CanvasFixture& f) {
             f.canvas.put_pixel(3, 3, 0xFF000000u);
             // White at alpha 128 adds 255 x 128 / 255 = 128 to a black channel, hence 0x80 in
             // red, green and blue, while the opaque background keeps alpha at 0xFF.
             f.canvas.put_pixel(3, 3, pack_argb(255, 255, 255, 128));
             EXPECT_EQ(f.at(3, 3), 0xFF808080u);
         }},
        {"alpha 0 changes no pixel or flag",
         [](CanvasFixture& f) {
             f.canvas.fill_rect(0, 0, 40, 40, 0x00FFFFFFu);
             f.canvas.draw_line(0, 0, 39, 39, 0x00FF0000u);
             EXPECT_TRUE(f.drawn().empty());
             EXPECT_EQ(f.flagged(), 0);
         }},
        {"translucent on a clear pixel is stored as given",
         [](CanvasFixture& f) {
             f.canvas.put_pixel(1, 2, 0x80123456u);
             EXPECT_EQ(f.at(1, 2), 0x80123456u);
             // (1, 2) lies in the first tile, so flag 0 must be set or the next clear would leave
             // the pixel behind.
             EXPECT_EQ(f.canvas.dirty[0], 1);
         }},
        {"draw_rect corners blend twice, w = 1 repeats",
         [](CanvasFixture& f) {
             // The rectangle covers columns 2 to 6 and rows 2 to 5. A corner belongs to two edges
             // and is blended twice, so its alpha exceeds that of (4, 2) or (6, 3), which one edge
             // touches. (4, 3) is inside and stays clear.
             f.canvas.draw_rect(2, 2, 5, 4, 0x80FFFFFFu);
             EXPECT_GT(f.at(2, 2) >> 24, f.at(4, 2) >> 24);
             EXPECT_GT(f.at(6, 5) >> 24, f.at(6, 3) >> 24);
             EXPECT_EQ(f.at(4, 3), 0u);
             f.canvas.draw_rect(20, 2, 1, 4, 0x80FFFFFFu);
             EXPECT_GT(f.at(20, 3) >> 24, 0x80u);  // left and right edge over each other
         }},
        {"a line is clipped to the canvas",
         [](CanvasFixture& f) {
             f.canvas.width = 8;
             // The width is also the row stride that at() and drawn() use, so a change must be
             // followed by clear() before anything is drawn or read.
             f.canvas.clear();
             f.canvas.draw_line(-10, 5, 10, 5, 0xFFFFFFFFu);
             std::vector<std::pair<int32_t, int32_t>> want;
             for (int32_t x = 0; x < 8; ++x) want.push_back({x, 5});
             EXPECT_EQ(f.drawn(), want);
         }},
        {"a line wholly left draws nothing, a point one pixel",
         [](CanvasFixture& f) {
             f.canvas.draw_line(-30, 1, -2, 20, 0xFFFFFFFFu);
             EXPECT_TRUE(f.drawn().empty());
             f.canvas.draw_line(7, 9, 7, 9, 0xFFFFFFFFu);
             EXPECT_EQ(f.drawn(), (std::vector<std::pair<int32_t, int32_t>>{{7, 9}}));
         }},
        {"a new tile grid clears everything",
         [](CanvasFixture& f) {
             // The fill reaches past the 48 x 40 canvas and is cut to it, which leaves 48 x 40 =
             // 1920 words set from the start of the storage.
             f.canvas.fill_rect(0, 0, 64, 64, 0xFFFFFFFFu);
             // With a stride of 100 those 1920 words would show up as rows 0 to 19, in tiles the
             // old flags do not describe, so clearing by flag is not enough.
             f.canvas.width = 100;  // 4 tiles across instead of 2
             f.canvas.clear();
             EXPECT_TRUE(f.drawn().empty());
             EXPECT_EQ(f.flagged(), 0);
             EXPECT_EQ(f.canvas.tiles_x, 4);
         }},
        {"a new width within the same grid clears everything",
         [](CanvasFixture& f) {
             f.canvas.fill_rect(0, 0, 64, 64, 0xFFFFFFFFu);
             // The tile count alone does not reveal this change: 48 and 63 both give 2 tiles
             // across, yet the same word now belongs to another (x, y).
             f.canvas.width = 63;  // still 2 tiles across, another row stride
             f.canvas.clear();
             EXPECT_TRUE(f.drawn().empty());
             EXPECT_EQ(f.flagged(), 0);
             f.canvas.width = 64;
             f.canvas.clear();
             EXPECT_TRUE(f.drawn().empty());
         }},
        {"the same size clears only the flagged tiles",
         [](CanvasFixture& f) {
             f.canvas.put_pixel(40, 3, 0xFFFFFFFFu);
             // Written straight into the storage, so no flag is set. The 7 survives because tile 0
             // is unflagged, while (40, 3) in the second tile is wiped.
             f.storage[0] = 7;  // an unflagged tile is not touched
             f.canvas.clear();
             EXPECT_EQ(f.at(40, 3), 0u);
             EXPECT_EQ(f.at(0, 0), 7u);
         }},
        {"blit_pixels centres an odd picture",
         [](CanvasFixture& f) {
             const std::vector<uint32_t> px(9, 0xFF00FF00u);
             // The 3 x 3 picture at scale 2 covers 6 x 6 = 36 pixels. Its start at 8 fits half of
             // 3 rounded down to 1 texel, or 2 pixels, before 10; half of the full 6 would start
             // at 7.
             f.canvas.blit_pixels(px.data(), 3, 3, 10, 10, 2);
             const auto d = f.drawn();
             ASSERT_EQ(d.size(), 36u);
             EXPECT_EQ(d.front(), (std::pair<int32_t, int32_t>{8, 8}));
             EXPECT_EQ(d.back(), (std::pair<int32_t, int32_t>{13, 13}));
         }},
        {"a 4 x 4 image stretched to 2 x 2 keeps rows and columns 1 and 3",
         [](CanvasFixture& f) {
             Image im = picture(4, 4, 0);
             // Row and column are encoded in the low byte as r * 16 + c + 1, so a wrong texel can
             // be told from its value.
             for (int32_t r = 0; r < 4; ++r)
                 for (int32_t c = 0; c < 4; ++c) im.pixels[size_t(r * 4 + c)] = 0xFF000000u | uint32_t(r * 16 + c + 1);
             // Two source texels fall on one target pixel, and the centre of target 0 is at 0.5 x
             // 2 = 1, that of target 1 at 1.5 x 2 = 3.
             f.canvas.blit_image_stretched(im, 5, 5, 2, 2);
             EXPECT_EQ(f.at(5, 5), 0xFF000000u | (1 * 16 + 1 + 1));
             EXPECT_EQ(f.at(6, 5), 0xFF000000u | (1 * 16 + 3 + 1));
             EXPECT_EQ(f.at(5, 6), 0xFF000000u | (3 * 16 + 1 + 1));
             EXPECT_EQ(f.at(6, 6), 0xFF000000u | (3 * 16 + 3 + 1));
             EXPECT_EQ(f.drawn().size(), 4u);
         }},
        {"blit_image enlarges from its corner, skipping clear texels",
         [](CanvasFixture& f) {
             Image im = picture(2, 1, 0xFFFF0000u);
             im.pixels[1] = 0;
             // The first texel covers x -1 to 1, of which 0 and 1 are on the canvas; the second,
             // of value 0, would cover 2 to 4.
             f.canvas.blit_image(im, -1, 0, 3);
             EXPECT_EQ(f.drawn().size(), 6u);  // x 0..1 of 3 rows
         }},
        {"format_number",
         [](CanvasFixture&) {
             EXPECT_EQ(format_number("%.0f", 59.6), "60");
             // The full text is 67 zeros and then 1.5, so the cut drops the digits and leaves only
             // zeros.
             EXPECT_EQ(format_number("%070.1f", 1.5), std::string(63, '0'));  // 70 characters cut to 63
         }},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        // A new fixture for each scene, since scenes change the width and leave pixels behind. A
        // failed ASSERT returns only from its own lambda, so the later scenes still run.
        CanvasFixture f(48, 40);
        s.run(f);
    }
}

}  // namespace
}  // namespace kr
