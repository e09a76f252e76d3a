/*
 * Rebuilds the inventory screen from nothing each tick as hit rectangles and HUD records, then
 * resolves the mouse against them. Layout comes first because hovering, dragging and icon marking
 * all use indices into those lists. Drag and drop changes the inventory or leaves a throw request,
 * the icons and tooltip follow from the result, and the throw is carried out last. With the screen
 * closed only the quick bar's rectangles are laid out, and the held wand can still be thrown.
 */
#include "core/stages/inventory_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "entities/entity_runtime.h"
#include "lua/lua_host.h"
#include "spells/gun_runtime.h"
#include "ui/info_panels.h"
#include "ui/ui_scale.h"

namespace kr {

namespace {

constexpr uint32_t kLightGrey = 0xffe6e6e6u;

// A field the component lacks counts as 0.
double hitbox_field(EntityRuntime& world, int component, const char* field) {
    return world.component_number_or(component, field, 0);
}

// The laid-out screen of one tick, over the state's lists.
struct Layout {
    InventoryScreenState& state;
    ItemImages& items;
    PlayerInventory& inventory;
    // The HUD scale: layout measures are multiplied by it to give window pixels.
    int32_t s = 1;

    void add_rect(int32_t x, int32_t y, int32_t w, int32_t h, InventoryLocation loc, int icon = -1) {
        state.rects.push_back({x, y, w, h, loc, icon});
    }

    // A slot with the icon of its occupant; its hit rectangle points at the icon.
    void add_slot(int32_t x, int32_t y, int32_t size, InventoryLocation loc, int entity, bool locked) {
        PanelLine line;
        line.x = x;
        line.y = y;
        line.w = line.h = size;
        line.locked = locked;
        // An empty place still gets its line and rectangle, so it can be hovered and take a drop.
        if (entity) {
            line.image = item_icon(items, entity, line.action_type, line.fill);
            line.text = spell_uses_text(items, entity);
        }
        state.hud.lines.push_back(line);
        // The line must be pushed before this call, because its index is taken from the list's new
        // size.
        add_rect(x, y, size, size, loc, int(state.hud.lines.size()) - 1);
    }

    void add_text(int32_t x, int32_t y, std::string text) {
        state.hud.texts.push_back({x, y, std::move(text), kLightGrey, s});
    }

    void quick_bar(int32_t stride) {
        // Places 0..3 are wand slots (kind 1) and 4..7 item slots (kind 2). At s = 2 the stride is
        // 45, so place 5 starts at x = 225 + 46 = 271 and is kind 2, index 1. These rectangles
        // carry no icon line.
        for (int i = 0; i < 8; ++i)
            add_rect(i * stride + 23 * s, 23 * s, 20 * s, 20 * s, {i < 4 ? 1 : 2, 0, i < 4 ? i : i - 4});
    }

    // One wand's row at `y`; the next row's top.
    int32_t wand_row(int w, int32_t y, bool highlighted, bool editable) {
        const int wand = inventory.wand_slots[size_t(w)];
        const int c = inventory.deck_capacity(wand);
        const int k = std::max(1, c);
        // The row widens only for large decks. At s = 1 a capacity of 7 needs 154 and gets the
        // minimum of 166, while a capacity of 10 gets 214.
        const int32_t width = std::max(166 * s, k * 20 * s + 14 * s);
        state.hud.boxes.push_back({20 * s, y, width, 60 * s, 1, highlighted});
        int32_t stat_x = 60 * s;
        if (const Image* picture = wand_sprite_image(items, wand)) {
            PanelLine line;
            line.x = 30 * s;
            // The picture is drawn at twice its size, and this offset keeps its middle 15s below
            // the row's top whatever its height.
            line.y = y - s * (picture->height - 15);
            line.w = 2 * s * picture->width;
            line.h = 2 * s * picture->height;
            line.image = picture;
            line.slot = false;
            state.hud.lines.push_back(line);
            // Wide pictures push the stats right: at s = 1 a width of 20 ends at 70 and moves them
            // to 76, while a width of 10 leaves them at 60.
            stat_x = std::max(line.x + line.w + 6 * s, 60 * s);
        }
        LuaHost* lua = items.lua;
        add_text(stat_x, y + 7 * s, translate_or(lua, "$inventory_shuffle", "Shuffle"));
        add_text(stat_x + 70 * s, y + 7 * s,
                 inventory.component_value(wand, "AbilityComponent", "gun_config.shuffle_deck_when_empty") == "1"
                     ? "Yes"
                     : "No");
        add_text(stat_x, y + 15 * s, translate_or(lua, "$inventory_actionspercast", "Spells/Cast"));
        const std::string per_cast =
            inventory.component_value(wand, "AbilityComponent", "gun_config.actions_per_round");
        add_text(stat_x + 70 * s, y + 15 * s, per_cast.empty() ? "1" : per_cast);
        // Indexed by deck place up to the capacity, so the list must have an entry for each place,
        // with 0 for an empty one.
        const std::vector<int> cards = inventory.wand_cards(wand);
        for (int i = 0; i < c; ++i)
            add_slot((i % k) * 20 * s + 28 * s, y + 35 * s + (i / k) * 20 * s, 18 * s, {4, wand, i}, cards[size_t(i)],
                     !editable);
        // The upper part of the row stands for the wand slot itself. It overlaps the top of the
        // cards by 1s, and since the first matching rectangle wins, it has to be added after them.
        add_rect(20 * s, y, width, 36 * s, {1, 0, w});
        return y + 63 * s;
    }
};

// The right and bottom edges are exclusive: x = 20 with w = 20 covers 20 to 39.
bool contains(const InventoryHitRect& r, int32_t x, int32_t y) {
    return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h;
}

bool near(const InventoryHitRect& r, int32_t x, int32_t y, int32_t margin) {
    return r.x - margin <= x && x < r.x + r.w + margin && r.y - margin <= y && y < r.y + r.h + margin;
}

void play(const InventoryServices& services, std::string_view event) {
    if (services.play_sound) services.play_sound(event);
}

// Follows one item from press to release. A release over a rectangle moves the item there, one
// clear of the interface requests a throw, and one in the margin around a rectangle leaves the
// item where it was. A release without a drag counts as a click.
void drag_and_drop(InventoryScreenState& st, PlayerInventory& inventory, int held_wand, bool editable,
                   const InventoryInputs& in, const InventoryServices& services, int32_t s, bool pressed,
                   bool released) {
    InventoryDrag& d = st.drag;
    const InventoryHitRect* hovered = st.hovered >= 0 ? &st.rects[size_t(st.hovered)] : nullptr;
    // Wand cards (kind 4) cannot be picked up while editing is not allowed, which also rules out
    // shift-clicking them.
    if (pressed && hovered && !(hovered->location.kind == 4 && !editable)) {
        if (const int entity = inventory.entity_at(hovered->location)) {
            d = {};
            d.entity = entity;
            d.from = hovered->location;
            d.press_x = in.mouse_x;
            d.press_y = in.mouse_y;
        }
    }
    // Small movements remain a click. At s = 2 the limit is 6 pixels: a move of (4, 4) is about
    // 5.7 and stays a click, (5, 4) is about 6.4 and starts the drag.
    if (in.left_held && d.entity && !d.dragging &&
        std::hypot(double(in.mouse_x - d.press_x), double(in.mouse_y - d.press_y)) > 3.0 * s)
        d.dragging = true;
    if (d.dragging && st.hovered != -1 && st.hovered != d.last_hovered) play(services, "ui/item_move_over_new_slot");
    // Remembering the place plays the sound once per place entered; leaving the rectangles resets
    // it to -1, so coming back sounds again.
    d.last_hovered = d.dragging ? st.hovered : -1;
    if (released && d.entity) {
        if (d.dragging && hovered) {
            const InventoryLocation to = hovered->location;
            // Looked up before the move, since afterwards the place holds the dragged item. When
            // move_item refuses, nothing is played.
            const int occupant = inventory.entity_at(to);
            if (inventory.move_item(d.entity, to)) {
                play(services, occupant ? "ui/item_switch_places" : "ui/item_move_success");
                if (in.log)
                    std::printf("frame %d: item %d dropped on slot kind %d index %d%c", in.frame, d.entity, to.kind,
                                to.index, '\n');
            }
        } else if (d.dragging && !st.over_ui) {
            // Picked up by throw_items later in the same tick.
            st.throw_request = {d.entity, true};
            play(services, "ui/item_remove");
        } else if (!d.dragging && hovered) {
            st.clicked = hovered->location;
            // To the held wand's first free slot, or from a wand to the first free full slot.
            if (in.shift && (st.clicked.kind == 3 || st.clicked.kind == 4))
                inventory.quick_move_card(d.entity, held_wand);
        }
        d = {};
    }
    if (!in.left_held) d = {};
}

// Needs the drag state already updated for this tick. The icons were laid out before any drop, so
// a moved item is drawn in its new place from the next tick on.
void mark_icons(InventoryScreenState& st, PlayerInventory& inventory, const InventoryInputs& in, ItemImages& items) {
    InventoryHud& hud = st.hud;
    for (size_t i = 0; i < st.rects.size(); ++i) {
        const InventoryHitRect& r = st.rects[i];
        if (r.icon < 0) continue;
        PanelLine& line = hud.lines[size_t(r.icon)];
        line.hovered = int(i) == st.hovered;
        line.dragged = st.drag.dragging && st.drag.entity && inventory.entity_at(r.location) == st.drag.entity;
    }
    if (st.hovered >= 0) {
        const InventoryLocation& loc = st.rects[size_t(st.hovered)].location;
        // A wand row's upper part is also kind 1, so hovering it marks the matching quick slot
        // too.
        if (loc.kind == 1) hud.hovered_slot = loc.index;
        if (loc.kind == 2) hud.hovered_slot = 4 + loc.index;
    }
    // The picture follows the mouse from the press on, before the drag threshold is passed, and
    // drag_shown then suppresses the tooltip.
    if (in.open && st.drag.entity && in.left_held) {
        hud.drag_shown = true;
        float fill = -1;
        hud.drag_image = item_icon(items, st.drag.entity, hud.drag_type, fill);
    }
}

// Steps 13 and 15: the held wand's throw and any requested throw.
void throw_items(InventoryScreenState& st, PlayerInventory& inventory, int held_wand_slot, int held_item_slot,
                 const InventoryInputs& in, const InventoryServices& services, bool right_pressed) {
    const int held = inventory.wand_slots[size_t(std::clamp(held_wand_slot, 0, 3))];
    // A held item blocks the wand's throw. The screen must be closed here, whereas drags need it
    // open, so this cannot overwrite a drag's request.
    if (in.controllable && !in.open && !in.polymorphed && held_item_slot < 0 && held) {
        const bool right = right_pressed && !in.brush_mode;
        const bool scripted = in.automated && in.throw_wand_at && *in.throw_wand_at == in.frame;
        // Q lets the wand go without aim and so without velocity, even if the right button is
        // pressed in the same tick.
        if (right || in.q_pressed || scripted) st.throw_request = {held, !in.q_pressed};
    }
    if (in.log && in.frame % 10 == 0 && services.log_released_items) services.log_released_items();
    const ThrowRequest request = st.throw_request;
    // Cleared before anything acts on it, so that one request throws once.
    st.throw_request = {};
    if (!request.entity) return;
    if (services.fire_animation_events) services.fire_animation_events(in.player, "throw");
    const double x = in.player_x, y = in.player_y - 5;
    double vx = 0, vy = 0, tx = x, ty = y;
    if (request.aim && (in.mouse_world || in.mouse_moved)) {
        // Without a known world position the throw goes towards a point 40 to the right of the
        // start and 5 below it.
        std::tie(tx, ty) = in.mouse_world ? *in.mouse_world : std::pair<double, double>{x + 40, in.player_y};
        const double dx = tx - x, dy = ty - y, distance = std::hypot(dx, dy);
        // Guards the division when the target lies on the start point. The velocity has length 160
        // / 60, about 2.67: a target 30 right and 40 below is 50 away and gives (1.6, 2.13).
        if (distance > 0.001) {
            vx = dx / distance * 160.0 / 60.0;
            vy = dy / distance * 160.0 / 60.0;
        }
    }
    if (services.release_item) services.release_item(request.entity, x, y, vx, vy);
    // Sent after the release, with the start and target points rather than the velocity; for a
    // throw without aim both points are the same.
    inventory.runtime->send_script_event(request.entity, "script_throw_item", "throw_item",
                                         {LVal::number(x), LVal::number(y), LVal::number(tx), LVal::number(ty)});
}

}  // namespace

// Effects are counted, so they can cancel out: in a workshop with one NO_WAND_EDITING the sum is 1
// - 1 = 0 and editing is refused, while one EDIT_WANDS_EVERYWHERE on top makes it 1 and allows it.
// The edit_everywhere switch overrides the sum but does not set in_workshop.
bool wand_editing_allowed(InventoryScreenState& state, EntityRuntime& world, int player, double x, double y,
                          bool edit_everywhere) {
    state.in_workshop = false;
    for (int area : world.entities_with_tag("workshop_aabb")) {
        double ax = 0, ay = 0, rotation = 0, sx = 1, sy = 1;
        world.get_transform(area, ax, ay, rotation, sx, sy);
        for (int box : world.get_components(area, "HitboxComponent", "", true)) {
            // The box is offset by the area's position only, with rotation and scale ignored; its
            // edges count as inside.
            if (x >= ax + hitbox_field(world, box, "aabb_min_x") && x <= ax + hitbox_field(world, box, "aabb_max_x") &&
                y >= ay + hitbox_field(world, box, "aabb_min_y") && y <= ay + hitbox_field(world, box, "aabb_max_y"))
                state.in_workshop = true;
        }
    }
    const int votes = int(state.in_workshop) + int(world.game_effects_of(player, "EDIT_WANDS_EVERYWHERE").size()) -
                      int(world.game_effects_of(player, "NO_WAND_EDITING").size());
    return votes > 0 || edit_everywhere;
}

void run_inventory_screen(InventoryScreenState& st, ItemImages& items, PlayerInventory& inventory, int held_wand_slot,
                          int held_item_slot, const InventoryInputs& in, const InventoryServices& services) {
    const int32_t s = ui_scale(in.window_width);
    // Truncated to whole pixels: 22 at s = 1, 45 at s = 2, 67 at s = 3.
    const int32_t stride = int32_t(22.5 * s);
    st.rects.clear();
    st.hud = InventoryHud{};
    st.hud.open = in.open;
    // The old index belongs to the list just cleared.
    st.hovered = -1;
    st.hovered_wand = 0;
    if (in.toggled) st.drag = {};
    const bool editable =
        wand_editing_allowed(st, items.world, in.player, in.player_x, in.player_y, in.edit_everywhere);
    // Stored before any drop of this tick is tried.
    inventory.can_edit_wands = editable;

    Layout layout{st, items, inventory, s};
    layout.quick_bar(stride);
    int32_t tooltip_y = 51 * s;
    if (in.open) {
        st.hud.boxes.push_back({20 * s, 18 * s, 186 * s, 30 * s, 0, false});
        st.hud.boxes.push_back({211 * s, 18 * s, 6 * s + int32_t(360 * s), 30 * s, 0, false});
        layout.add_text(23 * s, 8 * s, "WANDS");
        layout.add_text(4 * stride + 23 * s, 8 * s, "ITEMS");
        layout.add_text(214 * s, 8 * s, "SPELLS");
        for (int i = 0; i < 16; ++i)
            layout.add_slot(i * stride + 214 * s, 23 * s, 20 * s, {3, 0, i}, inventory.full_slots[size_t(i)], false);
        int32_t y = 53 * s;
        for (int w = 0; w < 4; ++w) {
            if (!inventory.wand_slots[size_t(w)]) continue;
            const int32_t next = layout.wand_row(w, y, w == held_wand_slot && held_item_slot < 0, editable);
            // The tooltip goes below the last wand row. At s = 1 two wands have rows at 53 and
            // 116, which puts it at 180; with no wands it stays at 51.
            tooltip_y = y + 64 * s;
            y = next;
        }
    }

    // Until the mouse has moved inside the window its position is not used, and nothing is
    // hovered.
    const bool mouse_in = in.mouse_moved;
    for (size_t i = 0; i < st.rects.size() && mouse_in; ++i) {
        if (st.over_ui = near(st.rects[i], in.mouse_x, in.mouse_y, 2 * s); st.over_ui) break;
    }
    if (!mouse_in) st.over_ui = false;
    if (in.open && mouse_in)
        for (size_t i = 0; i < st.rects.size(); ++i)
            if (contains(st.rects[i], in.mouse_x, in.mouse_y)) {
                st.hovered = int(i);
                break;
            }

    // The counters catch clicks too short for the held flag: if the button went down and up
    // between two ticks, left_held is false both times, but both counts changed, so pressed and
    // released are true and the click is handled.
    const bool pressed = (in.left_held && !st.left_before) || in.left_presses != st.presses_seen;
    const bool released = (!in.left_held && st.left_before) || in.left_releases != st.releases_seen;
    const bool right_pressed = in.right_held && !st.right_before;
    // Updated even while the screen is closed; otherwise opening it would treat earlier clicks as
    // new ones.
    st.left_before = in.left_held;
    st.right_before = in.right_held;
    st.presses_seen = in.left_presses;
    st.releases_seen = in.left_releases;
    const int held_wand = inventory.wand_slots[size_t(std::clamp(held_wand_slot, 0, 3))];
    if (in.open)
        drag_and_drop(st, inventory, held_wand, editable, in, services, s, pressed, released);
    else
        st.drag = {};
    if (st.hovered >= 0 && !st.drag.dragging) {
        const InventoryLocation& loc = st.rects[size_t(st.hovered)].location;
        if (loc.kind == 1) st.hovered_wand = inventory.wand_slots[size_t(loc.index)];
    }
    mark_icons(st, inventory, in, items);

    // Must follow mark_icons, which sets drag_shown.
    if (in.open && st.hovered >= 0 && !st.hud.drag_shown) {
        if (const int entity = inventory.entity_at(st.rects[size_t(st.hovered)].location)) {
            st.hud.tooltip_x = 4 * s;
            st.hud.tooltip_y = tooltip_y;
            st.hud.tooltip_width = 289 * s;
            build_item_tooltip(items, entity, st.hud);
        }
    }
    throw_items(st, inventory, held_wand_slot, held_item_slot, in, services, right_pressed);
}

// The 0.05 limit avoids a trailing ".0": 2.96 gives "3" instead of "3.0", while 2.9 gives "2.9".
std::string format_stat_number(double v) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, std::fabs(v - std::round(v)) <= 0.05 ? "%.0f" : "%.1f", v);
    return buffer;
}

// For example, 90 frames give "1.50 s".
std::string format_frames_as_seconds(double frames) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f s", frames / 60.0);
    return buffer;
}

// The emptiness test comes first because key[0] is read next. Without a translation
// "$inventory_shuffle" becomes "inventory_shuffle", and a key without the sign is its own
// fallback.
std::string translate_or_key(LuaHost* lua, const std::string& key) {
    return translate_or(lua, key, !key.empty() && key[0] == '$' ? key.substr(1) : key);
}

}  // namespace kr
