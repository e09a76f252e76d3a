#pragma once
// The player's inventory step of a tick: the wand-editing permission, the
// quick-slot bar and the open inventory screen laid out as hit rectangles and
// HUD records, drag and drop between the inventory's places, the hovered
// item's tooltip, and the held or dragged item thrown into the world.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "behaviours/player_inventory.h"
#include "ui/hud_frame.h"
#include "ui/item_images.h"

namespace kr {

// A place of the inventory on the screen, in window pixels.
struct InventoryHitRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    InventoryLocation location;
    int icon = -1;  // the slot line drawn in it, an index of InventoryHud::lines; -1 none
};

struct InventoryDrag {
    int entity = 0;  // 0: nothing pressed
    InventoryLocation from;
    int32_t press_x = 0, press_y = 0;
    bool dragging = false;  // the mouse went more than 3s from the press
    int last_hovered = -1;  // the hit rectangle hovered on the previous tick while dragging
};

struct ThrowRequest {
    int entity = 0;  // 0: none
    bool aim = false;
};

// What the HUD shows of the inventory, laid out by the tick and kept until the next one.
struct InventoryHud {
    bool open = false;
    int32_t hovered_slot = -1;  // 0..3 a wand slot, 4..7 an item slot
    std::vector<PanelLine> lines;
    std::vector<PanelBox> boxes;
    std::vector<PanelText> texts;
    std::vector<TooltipLine> tooltip;
    int32_t tooltip_x = 0, tooltip_y = 0, tooltip_width = 0;
    const Image* tooltip_image = nullptr;
    bool drag_shown = false;
    const Image* drag_image = nullptr;
    int32_t drag_type = -1;
};

// Kept by the frame loop from tick to tick.
struct InventoryScreenState {
    InventoryDrag drag;
    ThrowRequest throw_request;
    bool left_before = false, right_before = false;
    int presses_seen = 0, releases_seen = 0;
    InventoryLocation clicked;  // the place of the last click without a drag
    bool in_workshop = false;   // the player stands in a workshop's box; the cast reads it
    // The tick's lists.
    std::vector<InventoryHitRect> rects;
    InventoryHud hud;
    int hovered = -1;      // index of rects
    int hovered_wand = 0;  // the wand in the hovered wand slot while not dragging
    bool over_ui = false;  // the mouse lies within 2s of a hit rectangle
};

// What one tick of the step reads.
struct InventoryInputs {
    int frame = 0;
    bool automated = false;
    bool controllable = false;  // the player exists and the free camera is off
    bool polymorphed = false;
    bool brush_mode = false;
    bool open = false;         // the inventory screen (player control's toggle)
    bool toggled = false;      // the screen opened or closed this frame: the drag ends
    int32_t window_width = 0;  // the client width the HUD scale follows
    int32_t mouse_x = 0, mouse_y = 0;
    bool mouse_moved = false;  // the mouse has moved inside the window
    bool left_held = false;
    int left_presses = 0, left_releases = 0;
    bool right_held = false;
    bool q_pressed = false;  // the one-shot Q of this tick
    bool shift = false;
    int player = 0;  // the player's entity id
    double player_x = 0, player_y = 0;
    // The mouse's world position while a cell is known: the throw's aim.
    std::optional<std::pair<double, double>> mouse_world;
    bool edit_everywhere = false;      // KR_EDITWANDS
    std::optional<int> throw_wand_at;  // KR_THROWWAND: an automated run's frame of a throw
    bool log = false;                  // KR_INVLOG
};

// Services of the tick; an empty member does nothing.
struct InventoryServices {
    std::function<void(std::string_view event)> play_sound = {};  // at the player, volume 1
    std::function<void(int item, double x, double y, double vx, double vy)> release_item = {};
    std::function<void(int entity, const std::string& animation)> fire_animation_events = {};
    // Every tenth frame with KR_INVLOG: the released items' lines.
    std::function<void()> log_released_items = {};
};

// Whether the player may edit wands: inside a workshop box (1) plus the EDIT_WANDS_EVERYWHERE effects less the
// NO_WAND_EDITING ones above 0, or the switch. Sets in_workshop.
bool wand_editing_allowed(InventoryScreenState& state, EntityRuntime& world, int player, double x, double y,
                          bool edit_everywhere);

// One tick of the step, after the held slots were chosen.
void run_inventory_screen(InventoryScreenState& state, ItemImages& items, PlayerInventory& inventory,
                          int held_wand_slot, int held_item_slot, const InventoryInputs& in,
                          const InventoryServices& services);

// The tooltip rows of the entity in a hovered place, with its picture; nothing for an unknown card's action.
void build_item_tooltip(ItemImages& items, int entity, InventoryHud& hud);

// "%.0f" within 0.05 of a whole number, else "%.1f".
std::string format_stat_number(double v);
// "%.2f s" of frames / 60.
std::string format_frames_as_seconds(double frames);
// The translation of a "$" key, or the key without its "$" when it has none.
std::string translate_or_key(LuaHost* lua, const std::string& key);

}  // namespace kr
