#pragma once
// The information panels beside an item: a wand's title, statistics, upright
// sprite, always-cast spells and card slots, or a spell card's name, wrapped
// description, type, mana drain, uses and picture. The builders append boxes,
// lines and texts to an InfoPanel and return its height; the HUD draws them.
// Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/item_images.h"
#include "ui/panel_records.h"

namespace kr {

// One statistic of a wand: its AbilityComponent field and what is shown of it.
struct WandStat {
    const char* field;
    double fallback;       // when the field is missing or empty
    bool frames;           // shown in seconds: the field counts frames
    const char* icon;      // under data/ui_gfx/inventory/, without ".png"
    const char* key;       // translation key of the label
    const char* label;     // the label without a translation
    bool lower_is_better;  // in a comparison
};

// In row order: shuffle, spells per cast, cast delay, recharge time, mana max, mana charge speed, capacity, spread.
extern const std::array<WandStat, 8> kWandStats;
// The translation keys of the action types 0 to 7.
extern const std::array<const char*, 8> kActionTypeKeys;

// The key of an action type, types below 0 taken as 0 and above 7 as 7.
const char* action_type_key(int32_t type);
// The archive path of an inventory icon.
std::string inventory_icon_path(std::string_view icon);

// The translation of the key, or the fallback when there is no Lua host, the key is empty or untranslated.
std::string translate_or(LuaHost* lua, const std::string& key, const std::string& fallback);
// The row's field of the wand's first AbilityComponent (frames in seconds), the row's fallback when missing or
// empty, 0 without an AbilityComponent. Rows outside 0..6 read row 7.
double wand_stat_value(EntityRuntime& world, int wand, int row);
// The text cut into lines of at most `limit` bytes, at the last space that fits when there is one.
std::vector<std::string> wrap_text(std::string_view text, size_t limit);
// The picture turned a quarter counter-clockwise: (sx, sy) lands at (sy, W - 1 - sx).
Image turned_quarter_left(const Image& source);

// Where a panel goes: its top-left corner and width in window pixels, the UI scale and the text scale.
struct PanelPlace {
    int32_t x = 0, y = 0, width = 0;
    int32_t scale = 1, text_scale = 1;
};

// The wand's panel, compared with another wand when `compare` is not 0; its height.
int32_t build_wand_panel(ItemImages& items, int wand, const PanelPlace& place, InfoPanel& panel, int compare,
                         bool highlighted);
// The card's panel and its height; nothing and 0 without a gun runtime or for an unknown action.
int32_t build_spell_card_panel(ItemImages& items, int card, const PanelPlace& place, InfoPanel& panel);
// A 12s card slot at (x, y) with the card's type and picture; an empty slot for 0 or an unknown card.
void add_spell_slot(ItemImages& items, InfoPanel& panel, int32_t scale, int card, int32_t x, int32_t y);

}  // namespace kr
