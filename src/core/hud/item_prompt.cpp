/*
 * Builds the pick-up prompt and the item panels into the frame's HUD record. item_prompt_step
 * gathers the context into a PromptFrame and hands it to run_item_prompt, which settles the prompt
 * line first, then the nearest item's panel, then the hovered wand's. Both panels go through
 * place_item_panel, which builds, measures, clamps and moves them. The place of the nearest item's
 * panel is kept in ItemPromptState, where the new wand dialog finds the start of its slide.
 */
#include "core/hud/item_prompt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/pick_up_state.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/glue/item_image_hooks.h"
#include "core/hud/hud_steps.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "core/loop/view_state.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"
#include "gpu/window_cell.h"
#include "platform/window_input.h"
#include "ui/info_panels.h"
#include "ui/ui_scale.h"

namespace kr {

namespace {

constexpr uint32_t kMessageRed = 0xffe03c3cu;

// Looks through all components of the type, since the first may be disabled while a later one is
// enabled.
bool any_enabled(EntityRuntime& world, int entity, std::string_view type) {
    for (int c : world.get_components(entity, type, "", true))
        if (world.is_component_enabled(c)) return true;
    return false;
}

// The panel's place clamped 4 px inside the window.
void clamp_place(int32_t& x, int32_t& y, int32_t w, int32_t h, const PromptFrame& f) {
    // The inner max keeps the upper bound at 4 or more, as std::clamp needs low <= high: a panel
    // 700 wide in a window of 640 gives max(4, -64) = 4 and sits at the left edge.
    x = std::clamp(x, 4, std::max(4, f.width - w - 4));
    y = std::clamp(y, 4, std::max(4, f.height - h - 4));
}

// A wand's or card's panel built at (0, 0), then moved to (x, y) from the place function given its size.
template <class Place>
bool place_item_panel(ItemImages& items, PlayerInventory& inventory, int item, int32_t s, const PromptFrame& f,
                      HudFrame& hud, Place place, int32_t* out_x = nullptr, int32_t* out_y = nullptr) {
    // An item with both components counts as a wand; with neither, no panel is pushed and the out
    // places stay untouched.
    const bool wand = inventory.has_component(item, "AbilityComponent");
    const bool card = !wand && inventory.has_component(item, "ItemActionComponent");
    if (!wand && !card) return false;
    InfoPanel panel;
    int32_t width = 0, height = 0;
    if (wand) {
        width = wand_panel_width(inventory, item, 129, s);
        height = build_wand_panel(items, item, {0, 0, width, s, s}, panel, 0, false);
    } else {
        width = 160 * s;
        height = build_spell_card_panel(items, item, {0, 0, width, s, text_scale(s)}, panel);
    }
    // The height is known only after the build and the place may depend on it, so the panel is
    // shifted afterwards.
    auto [x, y] = place(height);
    clamp_place(x, y, width, height, f);
    offset_panel(panel, x, y);
    hud.panels.push_back(std::move(panel));
    if (out_x) *out_x = x;
    if (out_y) *out_y = y;
    return true;
}

}  // namespace

void replace_first(std::string& text, std::string_view what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}

std::optional<PopPick> pop_pick_from(const char* text) {
    PopPick p;
    // Both numbers must parse: "120:2" gives frame 120 and slot 2, while "120" alone gives
    // nothing.
    if (!text || std::sscanf(text, "%d:%d", &p.frame, &p.slot) != 2) return std::nullopt;
    return p;
}

int32_t wand_panel_width(PlayerInventory& inventory, int wand, int32_t minimum, int32_t s) {
    // A capacity of 10 gives 154, or 308 at s = 2; a capacity of 5 gives 84, so a minimum of 129
    // wins.
    return s * std::max(minimum, std::max(inventory.deck_capacity(wand), 0) * 14 + 14);
}

void offset_panel(InfoPanel& panel, int32_t dx, int32_t dy) {
    for (PanelBox& b : panel.boxes) b.x += dx, b.y += dy;
    for (PanelLine& l : panel.lines) l.x += dx, l.y += dy;
    for (PanelText& t : panel.texts) t.x += dx, t.y += dy;
}

void run_item_prompt(ItemPromptState& state, PickUpState& pick_up, ItemImages& items, const PromptFrame& f,
                     HudFrame& hud) {
    EntityRuntime& world = items.world;
    const int32_t s = ui_scale(f.width);
    const bool pending = pick_up.pending_wand != 0;
    const int item = f.inventory_open || pending ? 0 : world.nearest_prompt_item(f.player_x, f.player_y);
    hud.prompt = world.pick_up_prompt_text(f.player_x, f.player_y);
    hud.prompt_x = f.width / 2;
    hud.prompt_y = f.height - 34 * s;
    hud.prompt_colour = 0xffffffffu;
    // A running message takes precedence over the item's line. The timer falls by one per call,
    // even while the open inventory hides the line.
    if (pick_up.message_timer > 0) {
        --pick_up.message_timer;
        hud.prompt = pick_up.message;
        hud.prompt_colour = kMessageRed;
    } else if (item) {
        const bool purchase = any_enabled(world, item, "ItemCostComponent");
        std::string line = purchase ? translate_or(items.lua, "$itempickup_purchase", "Press $0 to purchase '$1'")
                                    : translate_or(items.lua, "$itempickup_pick", "Press $0 to pick '$1'");
        const std::string name = world.callbacks.item_display_name ? world.callbacks.item_display_name(item) : "";
        // Without a name the line from pick_up_prompt_text stays.
        if (!name.empty()) {
            replace_first(line, "$0", "[E]");
            replace_first(line, "$1", name);
            hud.prompt = line;
        }
    }
    // Comes last so that it clears a running message as well.
    if (pending || f.inventory_open) hud.prompt.clear();

    PlayerInventory* inventory = items.inventory;
    if (!inventory) return;
    if (item) {
        double x = 0, y = 0, rotation = 0, sx = 1, sy = 1;
        world.get_transform(item, x, y, rotation, sx, sy);
        // Flooring keeps the rounding in one direction across the window's edge: -0.5 becomes -1,
        // where a plain cast would give 0.
        const int32_t screen_x = int32_t(std::floor(world_to_screen(f.view.view_x, f.view.scale, f.view.crop_x, x)));
        const int32_t screen_y = int32_t(std::floor(world_to_screen(f.view.view_y, f.view.scale, f.view.crop_y, y)));
        int32_t px = 0, py = 0;
        // Only a panel that was pushed updates last_shown, with its place after clamping, so the
        // dialog's slide starts where the panel really stood.
        if (place_item_panel(
                items, *inventory, item, s, f, hud,
                [&](int32_t h) {
                    // Above the item: at s = 2, an item at (600, 500) with a panel 200 high gives
                    // (570, 220).
                    return std::pair<int32_t, int32_t>{screen_x - 15 * s, screen_y - 40 * s - h};
                },
                &px, &py))
            state.last_shown = {item, px, py};
    }
    if (f.inventory_open && f.hovered_wand && world.is_alive(f.hovered_wand))
        place_item_panel(items, *inventory, f.hovered_wand, s, f, hud, [&](int32_t) {
            return std::pair<int32_t, int32_t>{f.mouse_x + 16 * s, f.mouse_y + 8 * s};
        });
}

PromptFrame prompt_frame(const HudContext& c) {
    // The view is held by reference, so the PromptFrame must not outlive the context's ViewState.
    PromptFrame f{.view = c.view};
    f.width = c.view.out_w;
    f.height = c.view.out_h;
    f.mouse_x = c.input.mouse_x;
    f.mouse_y = c.input.mouse_y;
    if (c.ctrl) {
        f.player_x = c.ctrl[kCtrlPlayerX];
        f.player_y = c.ctrl[kCtrlPlayerY];
    }
    f.player = c.entities.world ? c.entities.world->player : 0;
    f.inventory_open = c.frame.control.inventory_open;
    f.hovered_wand = c.frame.inventory.screen.hovered_wand;
    return f;
}

void item_prompt_step(HudContext& c) {
    EntityWorldState& ent = c.entities;
    if (!ent.world || !c.wak || !ent.player_present) return;
    ItemImages items = bound_item_images(c.state, ent, c.player, c.materials, *c.wak);
    run_item_prompt(c.frame.prompt, ent.pick_up, items, prompt_frame(c), c.hud);
}

}  // namespace kr
