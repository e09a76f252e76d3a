// The tooltip of the item hovered in the open inventory: a spell card's name,
// description, type, mana drain and uses; a wand's eight statistics; any
// other item's name and, for a flask, what it holds most of.
#include <algorithm>
#include <cmath>

#include "core/stages/inventory_screen.h"
#include "entities/entity_runtime.h"
#include "entities/material_inventory_summary.h"
#include "spells/gun_runtime.h"
#include "spells/wand_item.h"
#include "ui/info_panels.h"
#include "ui/ui_image.h"

namespace kr {

namespace {

// Colours are 32-bit words, and the wrap width goes to wrap_text for spell descriptions only, so
// titles and value rows stay on one line whatever their length.
constexpr uint32_t kTitle = 0xffffffffu;
constexpr uint32_t kLabel = 0xffb4b4b4u;
constexpr uint32_t kDescription = 0xffe6e6e6u;
constexpr size_t kTooltipWrap = 36;

// Shifts ASCII a to z only; the bytes of multi-byte letters pass through unchanged, so an accented
// letter keeps its case.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Appends to a line list it does not own and never clears it; both references must outlive the
// builder.
struct Rows {
    ItemImages& items;
    std::vector<TooltipLine>& lines;

    void text(std::string t, uint32_t colour) { lines.push_back({std::move(t), colour, nullptr, {}}); }
    void blank() { text({}, kTitle); }
    void value(const std::string& key, std::string_view icon, std::string v) {
        lines.push_back({translate_or_key(items.lua, key), kLabel, ui_image(items.ui, inventory_icon_path(icon)),
                         std::move(v)});
    }
};

// A negative use count means there is none to show: the title gets no suffix and the last row is
// left out. Zero still counts, giving " (0)" and a row with 0.
void card_rows(Rows& r, const ActionInfo& action, int32_t uses) {
    LuaHost* lua = r.items.lua;
    std::string title = upper(translate_or_key(lua, action.name));
    if (uses >= 0) title += " (" + std::to_string(uses) + ")";
    r.text(title, kTitle);
    r.blank();
    for (std::string& line : wrap_text(translate_or_key(lua, action.description), kTooltipWrap))
        r.text(std::move(line), kDescription);
    r.blank();
    r.value("$inventory_actiontype", "icon_action_type", translate_or_key(lua, action_type_key(action.type)));
    r.blank();
    // lround rounds halves away from zero, so a drain of 2.5 shows as 3.
    r.value("$inventory_manadrain", "icon_mana_drain", std::to_string(std::lround(action.mana)));
    if (uses >= 0) r.value("$inventory_usesremaining", "icon_action_max_uses", std::to_string(uses));
}

void wand_rows(Rows& r, PlayerInventory* inventory, int wand) {
    EntityRuntime& world = r.items.world;
    r.text(upper(wand_display_name(world, wand, r.items.lua)), kTitle);
    r.blank();
    // The row index picks the reading, so the order of kWandStats matters: row 0 is a yes or no
    // taken from the inventory (No when there is none), and row 7 gets the degree suffix.
    for (size_t row = 0; row < kWandStats.size(); ++row) {
        const WandStat& stat = kWandStats[row];
        std::string v;
        if (row == 0)
            v = inventory && inventory->component_value(wand, "AbilityComponent", stat.field) == "1" ? "Yes" : "No";
        else if (stat.frames)
            v = format_frames_as_seconds(wand_stat_value(world, wand, int(row)) * 60.0);
        else
            v = format_stat_number(wand_stat_value(world, wand, int(row)));
        if (row == 7) v += " DEG";
        r.value(stat.key, stat.icon, std::move(v));
    }
}

void other_rows(Rows& r, int entity) {
    EntityRuntime& world = r.items.world;
    std::string name;
    // With several item components the last non-empty name wins, since an empty one never
    // overwrites a name already found.
    for (int item : world.get_components(entity, "ItemComponent", "", true)) {
        const std::string n = world.component_text_or(item, "item_name", "");
        if (!n.empty()) name = n;
    }
    // Only the component's name goes through translation; without one the entity's own name is
    // used as it is, and when the title is still empty it becomes "item".
    std::string title = name.empty() ? world.get_name(entity) : translate_or_key(r.items.lua, name);
    r.text(title.empty() ? "item" : title, kTitle);
    std::string material;
    double total = 0;
    // An entity without a material summary, that is one that is no container, ends with its title
    // alone.
    if (!material_inventory_summary(world, entity, material, total)) return;
    std::replace(material.begin(), material.end(), '_', ' ');
    // The cast drops the fraction, so a total of 999.9 shows as 999.
    r.lines.push_back({material.empty() ? "empty" : material, kLabel, nullptr, std::to_string(int64_t(total))});
}

}  // namespace

// The card test comes before the wand test, so an entity with both components is shown as a card.
// Lines are added to whatever hud.tooltip already holds, and a card whose action is not found adds
// neither lines nor image.
void build_item_tooltip(ItemImages& items, int entity, InventoryHud& hud) {
    Rows r{items, hud.tooltip};
    EntityRuntime& world = items.world;
    if (!world.get_components(entity, "ItemActionComponent", "", true).empty()) {
        const ActionInfo* action = card_action(items, entity);
        if (!action) return;
        hud.tooltip_image = ui_image(items.ui, action->sprite);
        // Without a gun runtime the count is -1, which card_rows takes as no limit to show.
        card_rows(r, *action, items.gun ? items.gun->card_uses_remaining(entity) : -1);
    } else if (!world.get_components(entity, "AbilityComponent", "", true).empty()) {
        wand_rows(r, items.inventory, entity);
    } else {
        other_rows(r, entity);
    }
}

}  // namespace kr
