#pragma once
// What the player is invited to pick up and how the prompt reads, the panel
// of the wand or card lying nearest and of the wand hovered in the open
// inventory, and the modal NEW WAND dialog that opens when a wand is picked
// up with all four wand slots full. Every frame, whether or not a tick ran.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/startup/core_switches.h"
#include "ui/hud_frame.h"
#include "ui/item_images.h"

namespace kr {

class PlayerInventory;
struct HudContext;
struct PickUpState;
struct ViewState;

using SteadyClock = std::chrono::steady_clock;

// KR_POPPICK "frame:slot": from the frame on the dialog chooses the slot; a negative slot acts as E.
struct PopPick {
    int frame = 0;
    int slot = 0;
};
std::optional<PopPick> pop_pick_from(const char* text);

struct LastShownPanel {
    int entity = 0;
    int32_t x = 0, y = 0;
};

struct NewWandDialogState {
    int seen_wand = 0;              // the pending wand seen last
    SteadyClock::time_point since;  // when it first appeared
    int hovered = -1;               // -1 none, -2 "Cancel", 0..3 a wand slot (the previous frame's)
    int clicks_seen = 0;            // the click counter the dialog saw last
};

// Kept by the frame loop for the run.
struct ItemPromptState {
    LastShownPanel last_shown;
    NewWandDialogState dialog;
    std::optional<PopPick> pop_pick = pop_pick_from(switch_text(core_switches().pop_pick));
    std::function<SteadyClock::time_point()> clock = SteadyClock::now;
};

// Where the frame's panels go: the window, its scale and the view, the mouse and the player.
struct PromptFrame {
    int32_t width = 0, height = 0;  // the window's client size
    const ViewState& view;
    int32_t mouse_x = 0, mouse_y = 0;
    double player_x = 0, player_y = 0;
    int player = 0;
    bool inventory_open = false;
    int hovered_wand = 0;  // the wand in the inventory's hovered wand slot
};

// The frame of a HUD step.
PromptFrame prompt_frame(const HudContext& c);

// The text width of the HUD's font at a scale.
using TextWidth = std::function<int32_t(const std::string& text, int32_t scale)>;

// Steps 1 to 4: the prompt line and place, the nearby item's panel, the hovered wand's panel. The message
// timer counts down here.
void run_item_prompt(ItemPromptState& state, PickUpState& pick_up, ItemImages& items, const PromptFrame& frame,
                     HudFrame& hud);

// The dialog's inputs of the frame, consumed where they are used.
struct DialogInputs {
    int frame = 0;
    int clicks = 0;    // the left click counter
    bool& escape;      // the window's panel-close request
    bool& interact;    // the E key since the last tick
    bool log = false;  // KR_INVLOG
};

// What choosing a slot reaches; an empty member is a service that is not installed.
struct DialogServices {
    std::function<bool(int item)> pay_for_item = {};
    std::function<void(int item, double x, double y, double vx, double vy)> release_item = {};
    std::function<void(int item, int picker)> pick_up_item = {};
};

// Step 6: the dialog while a wand is pending and alive (a dead one is dropped), with its choice; true while it
// stays up.
bool run_new_wand_dialog(ItemPromptState& state, PickUpState& pick_up, ItemImages& items, PlayerInventory& inventory,
                         std::map<int, int>& reserved_wand_slots, const PromptFrame& frame, DialogInputs in,
                         const DialogServices& services, const TextWidth& text_width, HudFrame& hud);

// The wand panel's width for the scale: s x max(minimum, max(capacity, 0) x 14 + 14).
int32_t wand_panel_width(PlayerInventory& inventory, int wand, int32_t minimum, int32_t s);
// The first occurrence of `what` in the text replaced; nothing when there is none.
void replace_first(std::string& text, std::string_view what, const std::string& with);
// Every record of the panel moved by (dx, dy).
void offset_panel(InfoPanel& panel, int32_t dx, int32_t dy);

}  // namespace kr
