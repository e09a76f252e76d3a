#pragma once
// The pictures and fonts of the game's data that the HUD draws every frame,
// loaded once at start-up and kept for the run. A picture that is missing
// stays empty (width 0) and a missing font keeps its defaults without a
// texture; every user checks before drawing.
#include <array>

#include "data/image.h"
#include "ui/bitmap_font.h"

namespace kr {

class Wak;
struct UiSwitches;

constexpr int kSpellTypes = 8;

struct HudAssets {
    Image health, jetpack, full_inventory_box, full_inventory_box_highlight, mana, money;
    std::array<Image, kSpellTypes> item_bg;  // by spell type
    Image inventory_box_inactive_overlay;
    Image quick_inventory_box_hovered;  // loaded; nothing draws it
    Image important_msg;
    // The message frame cut into its left, middle and right 24-pixel pieces,
    // when important_msg is exactly 72 wide; empty otherwise.
    std::array<Image, 3> important_msg_pieces;
    BitmapFont font_pixel_white, font_damage;
    bool loaded = false;
};

// The spell types' names in type order, as the item backgrounds' file names have them.
extern const char* const kSpellTypeNames[kSpellTypes];

// Fills the record from the archive; with the font log on prints the damage
// font's line.
void load_hud_assets(HudAssets& assets, const Wak& wak, const UiSwitches& switches);

}  // namespace kr
