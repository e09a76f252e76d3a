// The HUD drawn from hand-written frames: the scales, the health bar and its
// number, boss bars, the inventory veil and tooltip, status icons, slot lines,
// the scripts' GUI pictures, and values a script made non-finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hud_fixture.h"
#include "ui/hud_painter.h"
#include "ui/ui_scale.h"

namespace kr {
namespace {

// Fills HudFrame values by hand, paints them on a canvas in memory and reads the pixels back.
// Tables of cases build a new fixture for each row, so nothing drawn earlier can leak into a
// check. Edges are tested with one pixel inside and one outside, and pictures by counting a colour
// chosen for that purpose. Positions depend on the interface scale u and the text scale t, which
// follow the window width: 1280 gives 2 and 1. The last test bypasses the full HUD and calls
// draw_gui_commands on a bare canvas.
TEST(HudDraw, ScalesFollowTheWindowWidth) {
    struct Case {
        int32_t width, u, t;
    } cases[] = {{640, 1, 1}, {1280, 2, 1}, {2560, 4, 2}, {100, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ui_scale(c.width), c.u) << c.width;
        EXPECT_EQ(text_scale(ui_scale(c.width)), c.t) << c.width;
    }
}

// At 1280 x 720: R = 1190, the health bar's fill row y 50 from x 1100.
TEST(HudDraw, HealthBarColourAndNumber) {
    // The number is the health times 25: 0.9 is shown as 23 and 4 as 100, while 1e30 stops at the
    // largest 32-bit integer. The fill is cut to whole pixels, so 88 x 0.225 = 19.8 draws 19. A
    // NaN health counts as none.
    struct Case {
        float hp, max_hp;
        uint32_t fill;
        const char* number;
        int32_t fill_end;  // first x past the fill on row 50
    } cases[] = {
        {0.9f, 4, pack_argb(214, 90, 56, 255), "23", 1100 + 19},  // 88 x 0.225
        {4, 4, pack_argb(135, 191, 28, 255), "100", 1188},
        {std::numeric_limits<float>::quiet_NaN(), 4, pack_argb(214, 90, 56, 255), "0", 1100},
        {1e30f, 4, pack_argb(135, 191, 28, 255), "2147483647", 1188},
    };
    // The inner background is blended over the opaque frame.
    const uint32_t frame_colour = pack_argb(121, 71, 56, 255), empty = pack_argb(62, 38, 32, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        HudFixture h(1280, 720);
        h.frame.has_player = true;
        h.frame.hp = c.hp;
        h.frame.max_hp = c.max_hp;
        h.frame.air = 1;
        h.draw();
        // With a NaN health there is no fill, so the pixel before fill_end is not part of one and
        // cannot be tested for its colour.
        if (c.fill_end > 1100) {
            EXPECT_EQ(h.at(c.fill_end - 1, 50), c.fill);
        }
        // The inner bar is 88 pixels wide. A full one ends at 1188, directly against the frame,
        // and a shorter one is followed by the empty background.
        EXPECT_EQ(h.at(c.fill_end, 50), c.fill_end == 1188 ? frame_colour : empty);
        EXPECT_EQ(h.at(1098, 50), frame_colour);
        EXPECT_TRUE(h.shows(1218, 48, c.number, 1, 0xFFFFFFFFu));
    }
}

TEST(HudDraw, BossBarWidthAndBlinking) {
    struct Case {
        // The width follows the maximum health and not the current one: 0.2 of 0.4 is as wide as
        // 0.4 of 0.4, and 1e12 gives 200. White needs both low health and the right blink frame,
        // as the two rows with 0.2 show. In the last row the health is 0.3 % of the maximum, less
        // than one pixel of a 47-pixel bar, and no white is found.
        float hp, max_hp;
        int32_t blink_frame;
        int32_t width;  // in pixels at u = 1
        bool white;     // the fill blinks white
    } cases[] = {{0.4f, 0.4f, 0, 8, false}, {4000, 4000, 0, 80, false},  {1e12f, 1e12f, 0, 200, false},
                 {0.2f, 0.4f, 30, 8, true},  {0.2f, 0.4f, 0, 8, false}, {0.3f, 100, 30, 47, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hp << " of " << c.max_hp << " at " << c.blink_frame);
        HudFixture h(640, 400);
        h.frame.boss_bars = {{c.hp, c.max_hp}};
        h.frame.blink_frame = c.blink_frame;
        h.draw();
        const int32_t y0 = int32_t(400 * 0.8), top = y0 - 3;
        const int32_t width = c.width;
        // The bar is centred on the 640-pixel canvas: a width of 80 covers x 280 to 359, and x 360
        // must be untouched.
        const int32_t x = 320 - width / 2;
        EXPECT_EQ(h.at(x, top), pack_argb(121, 71, 56, 255));
        EXPECT_EQ(h.at(x + width - 1, top), pack_argb(121, 71, 56, 255));
        EXPECT_EQ(h.at(x + width, top), 0u);
        EXPECT_EQ(h.at(x + 1, top + 1) == 0xFFFFFFFFu, c.white);
    }
}

TEST(HudDraw, OpenInventoryVeilsTheScreenAndHidesTheSpellRow) {
    Image card = solid_image(4, 4, 0xFF00FF00u);
    for (bool open : {false, true}) {
        HudFixture h(640, 360);
        h.frame.has_player = true;
        h.frame.inventory_open = open;
        h.frame.spell_icons = {&card};
        h.draw();
        // The veil is black with alpha 120 over a transparent canvas, so a closed inventory leaves
        // this pixel at 0.
        EXPECT_EQ(h.at(300, 300), open ? pack_argb(0, 0, 0, 120) : 0u);
        EXPECT_EQ(h.count(0xFF00FF00u) > 0, !open);
    }
}

TEST(HudDraw, TooltipIsClampedInsideTheCanvas) {
    struct Case {
        int32_t width, x;
    } cases[] = {{640, 10}, {640, 600}, {60, 100}};
    for (const Case& c : cases) {
        HudFixture h(c.width, 200);
        h.frame.has_player = true;
        h.frame.inventory_open = true;
        h.frame.tooltip_lines = {{"spark bolt", 0xFFFFFFFFu, nullptr, ""}};
        h.frame.tooltip_x = c.x;
        h.frame.tooltip_y = 40;
        h.draw();
        const int32_t n = 2, tw = 8 * n + h.canvas.text_width("spark bolt", n);
        // At x 600 the tooltip is pushed left until it ends 4 pixels before the edge. On the
        // 60-pixel canvas the upper bound can fall below 4, and std::clamp requires ordered
        // bounds, so the inner max keeps the left margin and lets the right side run over.
        const int32_t want = std::clamp(c.x, 4, std::max(4, c.width - tw - 4));
        SCOPED_TRACE(c.width);
        EXPECT_EQ(h.at(want, 40), pack_argb(150, 130, 110, 255));
        if (want > 0) {
            EXPECT_NE(h.at(want - 1, 40), pack_argb(150, 130, 110, 255));
        }
    }
}

TEST(HudDraw, StatusIconWithoutPictureIsAGreySquareWithAHoverArea) {
    HudFixture h(640, 360);  // u 1: R = 595, icons at x 549, y 60
    h.frame.has_player = true;
    h.frame.status_icons = {{nullptr, "Wet", ""}};
    // The mouse is inside the square, whose tested pixels reach from 550 to 557. This hover brings
    // up the tooltip that is checked last.
    h.frame.mouse_x = 552;
    h.frame.mouse_y = 62;
    h.draw();
    EXPECT_EQ(h.at(550, 60), pack_argb(200, 200, 200, 160));
    EXPECT_EQ(h.at(557, 67), pack_argb(200, 200, 200, 160));
    EXPECT_EQ(h.at(558, 60), 0u);
    const int32_t tw = h.canvas.text_width("Wet", 1) + 8;
    EXPECT_EQ(h.at(549 - 3 - tw, 60), pack_argb(196, 178, 140, 255));  // the tooltip's outline
}

TEST(HudDraw, SlotBackgroundFitsOrStretches) {
    Image bg = solid_image(12, 12, 0xFF204060u);
    Image card = solid_image(4, 4, 0xFFFF0000u);
    struct Case {
        int32_t w;
        int32_t red;  // card pixels
    } cases[] = {{12, 16 * 1}, {20, 4 * 4}};
    for (const Case& c : cases) {
        HudFixture h(640, 360);
        // The slot below has action type 0, which selects this entry of item_bg.
        h.assets.item_bg[0] = bg;
        h.frame.has_player = true;
        h.frame.inventory_open = true;
        PanelLine line;
        line.x = 100;
        line.y = 100;
        line.w = c.w;
        line.h = c.w;
        line.action_type = 0;
        line.image = &card;
        h.frame.inventory_lines = {line};
        h.draw();
        SCOPED_TRACE(c.w);
        // The slots hold 144 - 16 = 128 and 400 - 16 = 384 background pixels. The 12-pixel
        // background grows with the slot, while the card covers 4 x 4 pixels in both.
        EXPECT_EQ(h.count(0xFF204060u), c.w * c.w - c.red);
        EXPECT_EQ(h.count(0xFFFF0000u), c.red);
    }
}

TEST(HudDraw, GuiPictureOpacityAndTheTintedCopy) {
    Image pic = solid_image(2, 2, 0xFFFFFFFFu);
    // An alpha of 0.5 becomes opacity 127 and the results are cut down: red 0x80 over black is 128
    // x 127 / 255 = 63, or 0x3F. Over white it is (128 x 127 + 255 x 128) / 255 = 191, and the
    // pixel's alpha rises from 16 to 127. The 1e-4 in the first row keeps the product from falling
    // just short of 7.
    struct Case {
        float alpha;
        uint32_t under, want;
    } cases[] = {{7 / 255.0f + 1e-4f, 0, 0},  // opacity 7: nothing, no flag
                 {1, 0, 0xFF804020u},
                 {0.5f, 0xFF000000u, 0xFF3F1F0Fu},
                 {0.5f, 0x10FFFFFFu, pack_argb(191, 159, 143, 127)}};  // mixes, and the alpha only rises
    for (const Case& c : cases) {
        CanvasFixture f(64, 64);
        // Pixel (11, 11) lies inside the 4 x 4 picture placed at (10, 10), so what is put here
        // beforehand is what the picture blends over.
        f.storage[size_t(11) * 64 + 11] = c.under;
        HudAssets assets;
        HudFrame frame;
        frame.gui_scale = 1;
        frame.gui_commands = {{1, 10, 10, 4, 4, 1, c.alpha, 0xFF804020u, "", &pic}};
        const HudPainter p{f.canvas, assets, frame, 64, 64, 1, 1};
        draw_gui_commands(p);
        EXPECT_EQ(f.at(11, 11), c.want) << c.alpha;
        EXPECT_EQ(f.flagged(), c.want ? 1 : 0) << c.alpha;
    }
}

}  // namespace
}  // namespace kr
