// The HUD's pictures and fonts from an archive: the demo game's, and one with
// parts missing, which the HUD still draws with its fallbacks.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/fixtures/scratch_archive.h"
#include "hud_fixture.h"
#include "ui/ui_switches.h"

namespace kr::test {
namespace {

TEST(HudAssets, DemoGameHasEveryPictureAndBothFonts) {
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    HudAssets a;
    load_hud_assets(a, demo, UiSwitches{});
    EXPECT_TRUE(a.loaded);
    int pictures = 0;
    for (const Image* im : {&a.health, &a.jetpack, &a.mana, &a.money, &a.full_inventory_box,
                            &a.full_inventory_box_highlight, &a.inventory_box_inactive_overlay,
                            &a.quick_inventory_box_hovered})
        pictures += im->width >= 1;
    for (const Image& im : a.item_bg) pictures += im.width >= 1;
    EXPECT_EQ(pictures, 16);
    EXPECT_EQ(a.important_msg.width, 72);
    EXPECT_EQ(a.important_msg_pieces[2].width, 24);
    EXPECT_TRUE(a.font_pixel_white.usable());
    EXPECT_TRUE(a.font_damage.usable());
    int damage_glyphs = 0;
    for (const FontGlyph& g : a.font_damage.glyphs) damage_glyphs += g.present;
    EXPECT_EQ(damage_glyphs, 19);
}

TEST(HudAssets, MissingPartsFallBack) {
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    std::vector<WakFile> files;
    for (const WakEntry& e : demo.entries) {
        if (e.path == "data/fonts/font_pixel_white.xml" || e.path == "data/fonts/font_damage.xml" ||
            e.path == "data/ui_gfx/inventory/item_bg_material.png")
            continue;
        std::vector<uint8_t> bytes;
        demo.read(e.path, bytes);
        files.push_back({e.path, bytes});
    }
    const ScratchArchive archive(files);
    HudAssets a;
    testing::internal::CaptureStdout();
    UiSwitches log;
    log.font_log = true;
    load_hud_assets(a, archive.wak(), log);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "font_damage: texture 0x0, 0 glyphs\n");
    EXPECT_FALSE(a.font_pixel_white.usable());
    EXPECT_EQ(a.item_bg[4].width, 0);

    // The HUD draws with the built-in font, and a material slot shows the
    // plain box, as a slot without a card does.
    uint32_t slot_pixel[2] = {};
    for (int32_t type : {4, -1}) {
        HudFixture h(640, 360);
        h.assets = a;
        h.frame.has_player = true;
        h.frame.inventory_open = true;
        PanelLine line;
        line.x = 100;
        line.y = 100;
        line.w = line.h = 40;  // u 1: stretched over the 20-pixel box
        line.action_type = type;
        h.frame.inventory_lines = {line};
        h.frame.messages = {"hello"};
        h.draw();
        EXPECT_EQ(h.canvas.font, nullptr);
        EXPECT_TRUE(h.shows(320 - h.canvas.text_width("hello", 2) / 2, 20, "hello", 2, pack_argb(255, 240, 160, 255)));
        slot_pixel[type < 0] = h.at(120, 120);
    }
    EXPECT_EQ(slot_pixel[0], slot_pixel[1]);
    EXPECT_NE(slot_pixel[0], pack_argb(0, 0, 0, 120));
}

}  // namespace
}  // namespace kr::test
