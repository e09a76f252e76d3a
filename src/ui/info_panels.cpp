/*
 * Turns a wand or a spell card into the boxes, picture lines and texts of an InfoPanel, which the
 * HUD paints later. Both builders work downward with a running y position and put their box in
 * first with height 0, setting the height once the content has been placed. Wand rows come from a
 * table of component fields, are read as text from the entity world and are formatted by row
 * number. Labels go through the Lua translation with a built-in fallback. Pictures are stored as
 * pointers, so the images have to outlive the panel.
 */
#include "ui/info_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "behaviours/player_inventory.h"
#include "entities/entity_runtime.h"
#include "lua/lua_host.h"
#include "spells/gun_runtime.h"
#include "ui/ui_image.h"

namespace kr {

// The position of a row carries meaning: wand_stat_text chooses the format by row number and
// wand_stat_value uses row 7 for numbers out of range. Moving a row means changing both.
const std::array<WandStat, 8> kWandStats = {{
    {"gun_config.shuffle_deck_when_empty", 0, false, "icon_gun_shuffle", "$inventory_shuffle", "Shuffle", true},
    {"gun_config.actions_per_round", 1, false, "icon_gun_actions_per_round", "$inventory_actionspercast",
     "Spells/Cast", false},
    {"gunaction_config.fire_rate_wait", 0, true, "icon_fire_rate_wait", "$inventory_castdelay", "Cast delay", true},
    {"gun_config.reload_time", 0, true, "icon_gun_reload_time", "$inventory_rechargetime", "Rechrg. Time", true},
    {"mana_max", 0, false, "icon_mana_max", "$inventory_manamax", "Mana max", false},
    {"mana_charge_speed", 0, false, "icon_mana_charge_speed", "$inventory_manachargespeed", "Mana chg. Spd", false},
    {"gun_config.deck_capacity", 0, false, "icon_gun_capacity", "$inventory_capacity", "Capacity", false},
    {"gunaction_config.spread_degrees", 0, false, "icon_spread_degrees", "$inventory_spread", "Spread", true},
}};

// Indexed directly by an action's type, so the order must follow the type numbers.
const std::array<const char*, 8> kActionTypeKeys = {
    "$inventory_actiontype_projectile", "$inventory_actiontype_staticprojectile", "$inventory_actiontype_modifier",
    "$inventory_actiontype_drawmany",   "$inventory_actiontype_material",         "$inventory_actiontype_other",
    "$inventory_actiontype_utility",    "$inventory_actiontype_passive",
};

namespace {

constexpr uint32_t kLightGrey = 0xffe6e6e6u;
constexpr uint32_t kRowLabelGrey = 0xffb4b4b4u;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kBetter = 0xff6ed25au;
constexpr uint32_t kWorse = 0xffe25a4au;

// Changes only the bytes a to z. Bytes of multi-byte characters pass through untouched, so
// translated titles stay valid but keep their accented letters in lower case.
std::string upper_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The shown value of a wand row in its own format.
std::string wand_stat_text(int row, double v) {
    if (row == 0) return v != 0 || std::isnan(v) ? "Yes" : "No";
    char buffer[48];
    // Rows 2 and 3 arrive already converted to seconds, so 10 frames print as "0.17 s". Row 7 is
    // an angle and the rest are whole numbers.
    const char* format = row == 2 || row == 3 ? "%.2f s" : row == 7 ? "%.1f DEG" : "%.0f";
    // The size limit cuts off a number too long for the buffer instead of writing past it.
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// With slot off, draw_slot_line paints no background and recovers the scale as w divided by the
// image width: a picture 16 wide added with w = 32 is drawn at scale 2. The width should therefore
// be a whole multiple of the image's.
void add_picture(InfoPanel& panel, const Image* image, int32_t x, int32_t y, int32_t w, int32_t h) {
    PanelLine line;
    line.x = x;
    line.y = y;
    line.w = w;
    line.h = h;
    line.image = image;
    line.slot = false;
    panel.lines.push_back(line);
}

// An icon at its own size times the scale; nothing without a picture.
void add_icon(InfoPanel& panel, const Image* image, int32_t x, int32_t y, int32_t scale) {
    if (image) add_picture(panel, image, x, y, scale * image->width, scale * image->height);
}

void add_text(InfoPanel& panel, int32_t x, int32_t y, std::string text, uint32_t colour, int32_t scale) {
    panel.texts.push_back({x, y, std::move(text), colour, scale});
}

// Each sprite is turned once and then found again by its address, so the source image must stay in
// place, unchanged, while the cache holds its entry. The source must not be null.
const Image* turned_sprite(ItemImageCaches& caches, const Image* source) {
    auto it = caches.turned_sprites.find(source);
    if (it == caches.turned_sprites.end()) it = caches.turned_sprites.emplace(source, turned_quarter_left(*source)).first;
    return &it->second;
}

}  // namespace

const char* action_type_key(int32_t type) { return kActionTypeKeys[size_t(type < 0 ? 0 : type > 7 ? 7 : type)]; }

std::string inventory_icon_path(std::string_view icon) {
    return "data/ui_gfx/inventory/" + std::string(icon) + ".png";
}

std::string translate_or(LuaHost* lua, const std::string& key, const std::string& fallback) {
    if (lua && !key.empty()) {
        const std::string& text = lua->translate(key);
        if (!text.empty()) return text;
    }
    return fallback;
}

double wand_stat_value(EntityRuntime& world, int wand, int row) {
    const WandStat& stat = kWandStats[size_t(row >= 0 && row <= 6 ? row : 7)];
    const std::vector<int> abilities = world.get_components(wand, "AbilityComponent", "", true);
    // This 0 applies to every row, even spells per cast, whose own fallback of 1 is used only when
    // the component exists but the field is empty.
    if (abilities.empty()) return 0;
    const std::string text = first_component_field(world, abilities, stat.field);
    // Text that is not a number reads as 0. A frame field of "30" becomes 0.5 seconds, and a
    // fallback goes through the same division.
    const double v = text.empty() ? stat.fallback : std::atof(text.c_str());
    return stat.frames ? v / 60.0 : v;
}

// The limit must be at least 1, since with 0 the position would not advance and the loop would not
// end.
std::vector<std::string> wrap_text(std::string_view text, size_t limit) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = std::min(pos + limit, text.size());
        if (end < text.size()) {
            // The search includes the byte just after the limit, so a word that fills the line
            // exactly stays whole. With a limit of 3, "red blue" gives "red", then "blu" and "e",
            // because the second word has no space to break at.
            const size_t space = text.rfind(' ', end);
            if (space != std::string_view::npos && space > pos) end = space;
        }
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end;
        // Drops the one space the line was broken at; further spaces stay at the start of the next
        // line.
        if (pos < text.size() && text[pos] == ' ') ++pos;
    }
    return lines;
}

// Needs width times height pixels in the source. In a 3 by 1 picture the rightmost pixel lands at
// the top of a 1 by 3 one, so a wand pointing right ends up pointing upward.
Image turned_quarter_left(const Image& source) {
    Image out;
    out.width = source.height;
    out.height = source.width;
    out.pixels.assign(source.pixels.size(), 0);
    for (int sy = 0; sy < source.height; ++sy)
        for (int sx = 0; sx < source.width; ++sx)
            out.pixels[size_t(source.width - 1 - sx) * size_t(out.width) + size_t(sy)] =
                source.pixels[size_t(sy) * size_t(source.width) + size_t(sx)];
    return out;
}

// The line is added whether or not the card is found, so empty places of a wand still appear as
// slots. The action type selects the background in draw_slot_line.
void add_spell_slot(ItemImages& items, InfoPanel& panel, int32_t scale, int card, int32_t x, int32_t y) {
    PanelLine line;
    line.x = x;
    line.y = y;
    line.w = line.h = 12 * scale;
    if (card != 0) {
        if (const ActionInfo* action = card_action(items, card)) {
            line.action_type = action->type;
            line.image = ui_image(items.ui, action->sprite);
        }
    }
    panel.lines.push_back(line);
}

int32_t build_wand_panel(ItemImages& items, int wand, const PanelPlace& place, InfoPanel& panel, int compare,
                         bool highlighted) {
    const int32_t x = place.x, y = place.y, s = place.scale, t = place.text_scale;
    // The box is remembered by index rather than by pointer, which stays correct if the vector
    // reallocates.
    const size_t box = panel.boxes.size();
    panel.boxes.push_back({x, y, place.width, 0, 2, highlighted});
    add_text(panel, x + 7 * s, y + 9 * s, upper_ascii(wand_title(items.world, items.lua, wand)), kLightGrey, t);

    for (int i = 0; i < 8; ++i) {
        const WandStat& stat = kWandStats[size_t(i)];
        const int32_t r = y + 23 * s + 8 * s * i;
        const double v = wand_stat_value(items.world, wand, i);
        uint32_t colour = kLightGrey;
        // A difference above 1e-6 colours the value. A cast delay of 0.10 against 0.20 is better
        // because lower wins there; a mana maximum of 100 against 200 is worse. Equal values stay
        // grey.
        if (compare != 0) {
            const double w = wand_stat_value(items.world, compare, i);
            if (std::fabs(v - w) > 1e-6) colour = stat.lower_is_better == (w > v) ? kBetter : kWorse;
        }
        add_icon(panel, ui_image(items.ui, inventory_icon_path(stat.icon)), x + 7 * s, r, s);
        add_text(panel, x + 19 * s, r, translate_or(items.lua, stat.key, stat.label), kLightGrey, t);
        add_text(panel, x + 77 * s, r, wand_stat_text(i, v), colour, t);
    }

    if (const Image* sprite = wand_sprite_image(items, wand)) {
        const Image* turned = turned_sprite(items.caches, sprite);
        // The sprite is drawn at twice the panel scale and placed by its middle, 14s from the
        // right edge and 49s down, so sprites of different sizes share one centre.
        const int32_t dw = 2 * s * turned->width, dh = 2 * s * turned->height;
        add_picture(panel, turned, x + place.width - 14 * s - dw / 2, y + 49 * s - dh / 2, dw, dh);
    }

    // e is the top of the next block. The eight rows start at 23s and are 8s apart, the last at
    // 79s, so the card area begins clear of them.
    int32_t e = y + 96 * s;
    // Without an inventory the panel ends after the statistics, with a height of 105s.
    if (items.inventory) {
        const std::vector<int> always = items.inventory->permanent_cards(wand);
        if (!always.empty()) {
            add_icon(panel, ui_image(items.ui, inventory_icon_path("icon_gun_permanent_actions")), x + 6 * s,
                     e + 6 * s, s);
            add_text(panel, x + 17 * s, e + 6 * s, translate_or(items.lua, "$inventory_alwayscasts", "Always casts"),
                     kLightGrey, t);
            for (size_t k = 0; k < always.size(); ++k)
                add_spell_slot(items, panel, s, always[k], x + (14 * int32_t(k) + 77) * s, e);
            // Only a wand with always-cast spells gives up this row; for others the card grid
            // moves up.
            e += 16 * s;
        }
        const std::vector<int> cards = items.inventory->wand_cards(wand);
        // Columns are 14s apart inside margins of 12s in total: a width of 200 at s = 1 gives 13.
        // At least one column is kept, since the grid below divides by this number.
        const int32_t cols = std::max(1, (place.width - 12 * s) / (14 * s));
        for (size_t k = 0; k < cards.size(); ++k) {
            const int32_t col = int32_t(k % size_t(cols)), row = int32_t(k / size_t(cols));
            add_spell_slot(items, panel, s, cards[k], x + s * (col * 14 + 7), e + 14 * s * row);
        }
        if (!cards.empty()) {
            // Rounds up, so 15 cards in 13 columns take 2 rows. The last row needs no gap of 2s
            // below it, which makes the grid 26s high.
            const int32_t rows = int32_t((cards.size() + size_t(cols) - 1) / size_t(cols));
            e += s * (14 * rows - 2);
        }
    }
    panel.boxes[box].h = e + 9 * s - y;
    return panel.boxes[box].h;
}

int32_t build_spell_card_panel(ItemImages& items, int card, const PanelPlace& place, InfoPanel& panel) {
    const ActionInfo* action = card_action(items, card);
    // Leaves before anything is appended, so a failed call does not change the panel.
    if (!action) return 0;
    const int32_t x = place.x, y = place.y, s = place.scale, t = place.text_scale;
    const size_t box = panel.boxes.size();
    panel.boxes.push_back({x, y, place.width, 0, 2, false});

    const int32_t uses = items.gun->card_uses_remaining(card);
    // The name serves as both key and fallback, so a plain name that is not a translation key is
    // shown as it stands. Capitals are applied after the translation, as the key must be looked up
    // unchanged.
    std::string name = upper_ascii(translate_or(items.lua, action->name, action->name));
    if (uses >= 0) name += " (" + std::to_string(uses) + ")";
    add_text(panel, x + 6 * s, y + 5 * s, std::move(name), kWhite, t);

    int32_t l = y + 17 * s;
    // The lines own copies of their text, so they outlive the temporary translation they were cut
    // from and can be moved into the panel. A missing translation gives no lines at all.
    for (std::string& line : wrap_text(translate_or(items.lua, action->description, ""), 34)) {
        add_text(panel, x + 6 * s, l, std::move(line), kLightGrey, t);
        l += 8 * s;
    }
    l += 5 * s;

    int rows = 0;
    // Captures l and rows by reference: each call moves the position down by 9s and counts the
    // row, which the picture below relies on.
    const auto add_row = [&](const char* icon, std::string label, std::string value) {
        add_icon(panel, ui_image(items.ui, inventory_icon_path(icon)), x + 6 * s, l, s);
        add_text(panel, x + 17 * s, l, std::move(label), kRowLabelGrey, t);
        add_text(panel, x + 92 * s, l, std::move(value), kLightGrey, t);
        l += 9 * s;
        ++rows;
    };
    add_row("icon_action_type", translate_or(items.lua, "$inventory_actiontype", "Type"),
            translate_or(items.lua, action_type_key(action->type), ""));
    add_row("icon_mana_drain", translate_or(items.lua, "$inventory_manadrain", "Mana drain"),
            std::to_string(std::lround(action->mana)));
    // A negative count means the card has no limit to show, so the row is left out, as is the
    // number after the name.
    if (uses >= 0)
        add_row("icon_action_max_uses", translate_or(items.lua, "$inventory_usesremaining", "Uses remaining"),
                std::to_string(uses));

    if (const Image* picture = ui_image(items.ui, action->sprite)) {
        // Taking 9s for each row off l leads back to the first row, whether there are two or
        // three. The picture starts a quarter of its height above that, with its right edge 8s
        // inside the panel.
        const int32_t dw = 2 * s * picture->width, dh = 2 * s * picture->height;
        add_picture(panel, picture, x + place.width - 8 * s - dw, l - dh / 4 - 9 * s * rows, dw, dh);
    }
    // One line of description and two rows give 17 + 8 + 5 + 18 + 5 = 53s.
    panel.boxes[box].h = l + 5 * s - y;
    return panel.boxes[box].h;
}

}  // namespace kr
