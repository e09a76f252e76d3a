/*
 * Reads the HUD's two fonts and its pictures from the archive into one record, then cuts the
 * message frame into strips the painter can use singly. The pictures' order in item_bg follows
 * kSpellTypeNames, because the loop builds each file name from the entry at that index. The loaded
 * flag is set last and tells that the pass ran, not that each picture was found.
 */
#include "ui/hud_assets.h"

#include <cstdio>
#include <string>

#include "ui/ui_switches.h"

namespace kr {

// An entry's position is the spell type: entry 2, "modifier", puts item_bg_modifier.png in
// item_bg[2]. Reordering the names would give spells the wrong background.
const char* const kSpellTypeNames[kSpellTypes] = {"projectile", "static_projectile", "modifier", "draw_many",
                                                  "material",   "other",             "utility",  "passive"};

namespace {

// Copies a full-height strip of w columns, row by row. The range is not checked here, so x0 + w
// must not exceed from.width.
Image piece(const Image& from, int x0, int w) {
    Image out;
    out.width = w;
    out.height = from.height;
    out.pixels.resize(size_t(w) * size_t(from.height));
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < w; ++x)
            out.pixels[size_t(y) * size_t(w) + size_t(x)] = from.pixels[size_t(y) * size_t(from.width) + size_t(x0 + x)];
    return out;
}

}  // namespace

void load_hud_assets(HudAssets& a, const Wak& wak, const UiSwitches& switches) {
    a.font_pixel_white = load_bitmap_font(wak, "data/fonts/font_pixel_white.xml");
    a.font_damage = load_bitmap_font(wak, "data/fonts/font_damage.xml");
    if (switches.font_log) {
        int glyphs = 0;
        for (const FontGlyph& g : a.font_damage.glyphs) glyphs += g.present;
        std::printf("font_damage: texture %dx%d, %d glyphs\n", a.font_damage.texture.width,
                    a.font_damage.texture.height, glyphs);
    }
    const std::string hud = "data/ui_gfx/hud/", inv = "data/ui_gfx/inventory/";
    a.health = load_image_argb(wak, hud + "health.png");
    a.important_msg = load_image_argb(wak, "data/ui_gfx/decorations/3piece_important_msg.png");
    a.jetpack = load_image_argb(wak, hud + "jetpack.png");
    a.full_inventory_box = load_image_argb(wak, inv + "full_inventory_box.png");
    a.money = load_image_argb(wak, hud + "money.png");
    a.full_inventory_box_highlight = load_image_argb(wak, inv + "full_inventory_box_highlight.png");
    a.mana = load_image_argb(wak, hud + "mana.png");
    for (int i = 0; i < kSpellTypes; ++i)
        a.item_bg[size_t(i)] = load_image_argb(wak, inv + "item_bg_" + kSpellTypeNames[i] + ".png");
    a.inventory_box_inactive_overlay = load_image_argb(wak, inv + "inventory_box_inactive_overlay.png");
    a.quick_inventory_box_hovered = load_image_argb(wak, inv + "quick_inventory_box_hovered.png");
    // The strips start at 0, 24 and 48 and end at column 71, so this width keeps piece() inside
    // each row.
    if (a.important_msg.width == 72)
        for (int i = 0; i < 3; ++i) a.important_msg_pieces[size_t(i)] = piece(a.important_msg, 24 * i, 24);
    a.loaded = true;
}

}  // namespace kr
