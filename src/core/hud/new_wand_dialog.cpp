// The NEW WAND dialog: the found wand's panel sliding in from where it was
// last shown, the four wand slots to drop one from, and the choice by click,
// Esc, E or KR_POPPICK.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/behaviour_switches.h"
#include "behaviours/pick_up_state.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/glue/item_image_hooks.h"
#include "core/hud/hud_steps.h"
#include "core/hud/item_prompt.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/hud_state.h"
#include "entities/entity_runtime.h"
#include "platform/window_input.h"
#include "ui/info_panels.h"
#include "ui/ui_scale.h"

namespace kr {

namespace {

constexpr uint32_t kLightGrey = 0xffe6e6e6u;
constexpr uint32_t kInstruction = 0xfff0eae0u;
constexpr uint32_t kHoveredCancel = 0xffffe080u;
constexpr uint32_t kEmptySlot = 0xffb4b4b4u;
constexpr int kCancel = -2;

// Gives the lowest empty slot, or -1 when all four are held; the -1 also selects the "which wand"
// instruction.
int first_free_slot(const PlayerInventory& inventory) {
    for (int i = 0; i < 4; ++i)
        if (!inventory.wand_slots[size_t(i)]) return i;
    return -1;
}

// From 100 to 200 at e = 0.875 gives 187.5, which lround takes to 188.
int32_t eased(int32_t from, int32_t to, double e) { return int32_t(std::lround(from + (to - from) * e)); }

struct Column {
    int32_t x = 0, w = 0;
};

// Swaps the wand into the slot. The old wand is released first, then the slot is emptied and
// reserved under the new wand's id, so that pick_up_item is called with both already in place.
// When payment fails the slot keeps its wand, yet the dialog still closes, because pending_wand is
// already zero.
void choose(int wand, int slot, PickUpState& pick_up, PlayerInventory& inventory, std::map<int, int>& reserved,
            const PromptFrame& f, const DialogServices& services, const DialogInputs& in) {
    pick_up.pending_wand = 0;
    // Set only around payment, release and pick-up; the reset below is reached whether or not the
    // payment succeeds.
    pick_up.wand_choice = true;
    // Without a payment service the wand counts as paid.
    const bool paid = !services.pay_for_item || services.pay_for_item(wand);
    if (paid) {
        if (const int old = inventory.wand_slots[size_t(slot)]; old && services.release_item)
            services.release_item(old, f.player_x, f.player_y - 5, 0, 0);
        inventory.wand_slots[size_t(slot)] = 0;
        reserved[wand] = slot;
        if (services.pick_up_item) services.pick_up_item(wand, f.player);
        if (in.log) std::printf("frame %d: new wand %d into slot %d%c", in.frame, wand, slot, '\n');
    }
    pick_up.wand_choice = false;
}

}  // namespace

bool run_new_wand_dialog(ItemPromptState& state, PickUpState& pick_up, ItemImages& items, PlayerInventory& inventory,
                         std::map<int, int>& reserved, const PromptFrame& f, DialogInputs in,
                         const DialogServices& services, const TextWidth& text_width, HudFrame& hud) {
    const int wand = pick_up.pending_wand;
    NewWandDialogState& d = state.dialog;
    if (!wand) {
        d.seen_wand = 0;
        // Clicks made while no wand is pending are marked as seen, so an old click can't choose a
        // slot on the dialog's first frame.
        d.clicks_seen = in.clicks;
        return false;
    }
    if (!items.world.is_alive(wand)) {
        pick_up.pending_wand = 0;
        d.seen_wand = 0;
        return false;
    }
    // A different pending wand restarts the slide's time and forgets the hover left by the
    // previous one.
    if (d.seen_wand != wand) {
        d.seen_wand = wand;
        d.since = state.clock();
        d.hovered = -1;
    }
    const int32_t s = ui_scale(f.width);
    LuaHost* lua = items.lua;
    InfoPanel base;
    base.dim_screen = true;
    base.dim_alpha = 150;
    const std::string title = translate_or(lua, "$menu_newwand_title", "NEW WAND");
    base.texts.push_back({(f.width - text_width(title, s)) / 2, 13 * s, title, kLightGrey, s});

    // The new wand's panel, sliding from where it was last shown.
    const int32_t width = wand_panel_width(inventory, wand, 129, s);
    int32_t x = f.width / 2 - width / 2, y = 24 * s;
    // The slide needs a start that belongs to this wand; otherwise the panel stands at its final
    // place at once.
    if (state.last_shown.entity == wand) {
        const double seconds = std::chrono::duration<double>(state.clock() - d.since).count();
        // Eases out over a quarter of a second: after 0.125 s t is 0.5 and e is 1 - 0.125 = 0.875,
        // and from 0.25 s on e stays 1.
        const double t = std::clamp(seconds / 0.25, 0.0, 1.0), e = 1 - std::pow(1 - t, 3);
        x = eased(state.last_shown.x, x, e);
        y = eased(state.last_shown.y, y, e);
    }
    InfoPanel found;
    const int32_t h = build_wand_panel(items, wand, {x, y, width, s, s}, found, 0, false);

    const int free = first_free_slot(inventory);
    std::string instruction =
        free < 0 ? translate_or(lua, "$menu_newwand_whichwand_keyboard", "WHICH WAND DO YOU WANT TO DROP? (Click it!)")
                 : translate_or(lua, "$menu_newwand_pressagain_pick", "Press $0 again to pick the wand");
    replace_first(instruction, "$0", "[E]");
    // The box moves down for a tall panel: at s = 2 a height of 200 gives max(348, 260) = 348, a
    // height of 320 gives max(348, 380) = 380.
    const int32_t box_top = std::max(174 * s, h + 30 * s);
    base.boxes.push_back({(f.width - 170 * s) / 2, box_top, 170 * s, 24 * s, 3, false});
    base.texts.push_back({(f.width - text_width(instruction, s)) / 2, box_top + 8 * s, instruction, kInstruction, s});
    const std::string cancel = translate_or(lua, "$menu_cancel", "Cancel");
    const int32_t cancel_y = box_top + 26 * s;
    // The colour follows the hover of the previous call, because this frame's is settled only
    // after the columns are laid out.
    base.texts.push_back({(f.width - text_width(cancel, s)) / 2, cancel_y, cancel,
                          d.hovered == kCancel ? kHoveredCancel : kLightGrey, s});
    const bool over_cancel =
        std::abs(f.mouse_x - f.width / 2) <= 30 * s && f.mouse_y >= cancel_y - 2 * s && f.mouse_y <= cancel_y + 10 * s;
    // The found wand's panel had to be built before base was complete, as the box depends on its
    // height, but base still goes first in the list.
    hud.panels.push_back(std::move(base));
    hud.panels.push_back(std::move(found));

    // The slot columns, each held wand compared with the new one.
    const int32_t column_y = std::max(210 * s, cancel_y + 10 * s);
    int hovered = -1;
    int32_t cx = 6 * s;
    for (int i = 0; i < 4; ++i) {
        const int held = inventory.wand_slots[size_t(i)];
        InfoPanel column;
        const int32_t w = held ? wand_panel_width(inventory, held, 134, s) : 121 * s;
        int32_t ch = 120 * s;
        if (held) {
            ch = build_wand_panel(items, held, {cx, column_y, w, s, s}, column, wand, false);
        } else {
            column.boxes.push_back({cx, column_y, w, ch, 2, false});
            std::string text = translate_or(lua, "$menu_newwand_emptyslot", "$0 - empty slot");
            replace_first(text, "$0", std::to_string(i + 1));
            column.texts.push_back({cx + (w - text_width(text, s)) / 2, column_y + ch / 2 - 4 * s, text, kEmptySlot,
                                    s});
        }
        // The small "Cancel" wins over the column below it.
        if (!over_cancel && f.mouse_x >= cx && f.mouse_x < cx + w && f.mouse_y >= column_y && f.mouse_y < f.height) {
            // The hit zone runs to the window's bottom edge, not just to the column's height, so a
            // click below a short column still chooses it.
            hovered = i;
            InfoPanel highlight;
            highlight.boxes.push_back({cx, column_y, w, ch, 0, true});
            hud.panels.push_back(std::move(highlight));
        }
        hud.panels.push_back(std::move(column));
        // Widths differ with each wand's capacity, so every column starts 2 units after the end of
        // the one before.
        cx += w + 2 * s;
    }
    if (over_cancel) hovered = kCancel;
    d.hovered = hovered;

    // Any change of the counter is one click, so several presses between two calls choose only
    // once.
    const bool clicked = in.clicks != d.clicks_seen;
    d.clicks_seen = in.clicks;
    int chosen = -1;
    bool cancelled = false;
    // One outcome per frame, in this order: a click on a column, a click on Cancel, Esc,
    // KR_POPPICK, E. A click that hits neither falls through to the rest. "120:7" chooses min(7,
    // 3) = 3 from frame 120 on. E with no free slot leaves chosen at -1, and the dialog stays up.
    if (clicked && hovered >= 0)
        chosen = hovered;
    else if (clicked && hovered == kCancel)
        cancelled = true;
    else if (in.escape)
        cancelled = true;
    else if (state.pop_pick && in.frame >= state.pop_pick->frame && state.pop_pick->slot >= 0)
        chosen = std::min(state.pop_pick->slot, 3);
    else if ((state.pop_pick && in.frame >= state.pop_pick->frame) || in.interact)
        chosen = free;
    // Both requests are consumed even when a click decided, so neither lingers after the dialog
    // has handled the frame.
    in.escape = false;
    in.interact = false;
    // Cancelling only drops the pending mark; slots, payment and reservations stay as they were.
    if (cancelled) {
        pick_up.pending_wand = 0;
        return false;
    }
    if (chosen >= 0) {
        choose(wand, chosen, pick_up, inventory, reserved, f, services, in);
        return false;
    }
    return true;
}

void new_wand_dialog_step(HudContext& c) {
    EntityWorldState& ent = c.entities;
    FrameState& frame = c.frame;
    // Cleared before the early return, so a missing world or inventory can't leave the flag from
    // an earlier frame standing.
    frame.modal.new_wand_dialog = false;
    if (!ent.world || !c.wak || !c.player.inventory) return;
    ItemImages items = bound_item_images(c.state, ent, c.player, c.materials, *c.wak);
    // The close and interact requests are bound by reference, so clearing them in the dialog
    // clears them in the window input and the frame state.
    DialogInputs in{frame.clock.tick, c.input.left_presses, c.input.panel_close_request, frame.interact_request,
                    behaviour_switches().inventory_log};
    DialogServices services;
    services.pay_for_item = ent.world->callbacks.pay_for_item;
    services.release_item = ent.release_item_to_world;
    services.pick_up_item = [&world = *ent.world](int item, int picker) { world.pick_up_item(item, picker); };
    const OverlayCanvas& canvas = c.state.canvas;
    const TextWidth text_width = [&canvas](const std::string& text, int32_t scale) {
        return canvas.text_width(text, scale);
    };
    frame.modal.new_wand_dialog =
        run_new_wand_dialog(frame.prompt, ent.pick_up, items, *c.player.inventory, ent.reserved_wand_slots,
                            prompt_frame(c), in, services, text_width, c.hud);
}

}  // namespace kr
