#pragma once
// The player's control in the frame's input step: the toggles of help, brush
// and inventory, the scripted mouse of the tests, movement, the unsticking of
// a player trapped in cells, the spin of released items, the kick, the aim
// cell and the fire request, and the words of the control block that the
// entities kernel reads for the player in slot 0.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "behaviours/behaviour_switches.h"
#include "gpu/ctrl_record.h"
#include "gpu/edits_record.h"
#include "gpu/window_cell.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
struct EntityState;
struct KeySource;
struct ReadBacks;
struct WindowInput;

// KR_INVDRAG: from frame f0 to f1 the mouse moves from (x0, y0) to (x1, y1)
// with the button down before f1; it is released at f1 + 1.
struct ScriptedDrag {
    int f0 = 0, f1 = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// KR_BURY: at frame 30 the player is buried in a disc of the material.
struct BuryRequest {
    std::string material;
    float radius = 10;
};

struct MousePixel {
    int x = 0, y = 0;
};

// The control switches as parsed once; a malformed text leaves its switch unset.
struct ControlSwitches {
    std::optional<int> inventory_open_at;  // KR_INVOPEN
    std::optional<int> click_at;           // KR_CLICKAT
    std::optional<MousePixel> mouse;       // KR_MOUSE
    std::vector<ScriptedDrag> drags;       // KR_INVDRAG, the well-formed items
    std::optional<int> auto_walk;          // KR_AUTOWALK, within -1..1
    std::optional<BuryRequest> bury;       // KR_BURY
    bool stuck_log = false;                // KR_STUCKLOG
    bool click_log = false;                // KR_CLICKLOG
    std::optional<int> down_from;          // KR_DOWN
    std::optional<int> down_until;         // KR_DOWNEND
};

ControlSwitches control_switches_from(const BehaviourSwitches& texts);

// The automatic unsticking of a player trapped in blocking cells.
struct UnstickState {
    int stuck_frames = 0;
    int left_pressed = -100000, right_pressed = -100000, up_pressed = -100000;  // frames of the last new presses
    int move_x_before = 0;
    bool up_before = false;
    int static_counter = 0;
    std::vector<uint8_t> blocks_player;  // per material: sand-like or static flow
    std::vector<uint8_t> is_static;      // per material: "liquid_static" not 0
};

// Lives for the run. Fire and aim are what the cast reads; a held frame keeps them.
struct PlayerControlState {
    ControlSwitches switches = control_switches_from(behaviour_switches());
    bool help = false;        // the help overlay (F1)
    bool brush_mode = false;  // the left button paints instead of firing (B)
    bool inventory_open = false, inventory_was_open = false;
    bool kick = false;  // this frame's kick request
    bool mouse_known = false;  // this frame's mouse position counts: moved, and scripted in an automated run
    UnstickState unstick;
    std::map<int, float> spinning;  // released item -> angle
    bool active = false;            // castprobe mode, a player and no free camera
    bool fire = false;
    int aim_x = -1, aim_y = -1;  // window cell, -1 for none
    bool down = false;
    bool polymorph_fire_before = false;
    bool polymorphed = false;     // this frame's flag; the HUD then shows no hand rows
    bool click_consumed = false;  // a click that landed on the interface, until the button comes up
    bool left_before = false;
    int click_count_before = 0;
};

// The frame flags the control reads.
struct ControlFlags {
    bool castprobe = false;
    bool player_present = false;
    bool free_camera = false;
    bool automated = false;
    bool held = false;  // no tick due, paused, or the new-wand dialog open
    bool polymorphed = false;
    bool text_focus = false;
    bool panel_open = false;  // a closable panel
};

struct UiHitRect {
    int x = 0, y = 0, w = 0, h = 0;  // window pixels
};

struct ControlInputs {
    ControlFlags flags;
    int frame = 0;
    const KeySource& keys;   // the keyboard at this moment
    WindowCrop view;         // crop and scale of the picture
    const ReadBacks& reads;  // last frame's cells and entity records (slot 0: the player)
    const MaterialTable& materials;
    std::span<const UiHitRect> ui_rects;  // the frame's UI hit list
};

// Services of other subsystems; an empty member does nothing.
struct ControlSinks {
    std::function<void(std::string_view event, float x, float y, float volume)> play_sound = {};
    std::function<void()> kick_animation = {};    // the player's sprite plays "kick"
    std::function<void()> polymorph_attack = {};  // the polymorphed player's attack is triggered
};

// What the control writes.
struct ControlTargets {
    WindowInput& window;  // one-shot requests consumed; the scripted mouse and button
    std::span<uint32_t, kCtrlWords> ctrl;
    std::vector<EditRecord>& cell_edits;
    EntityRuntime* world;                                                      // may be null
    std::span<EntityState> ents;                                               // host copy of the GPU entity records
    uint32_t entity_slots = 0;                                                 // slots in use
    std::function<void(int slot, size_t offset, size_t len)> upload_ent = {};  // sends host record bytes to the GPU
    ControlSinks sinks;
};

// Frames from a kick written into the control block to its hit.
inline constexpr int kKickHitDelay = 18;

// Events of the frame for the steps after the control.
struct ControlEvents {
    bool inventory_toggled = false;  // the inventory drag ends
    bool kick_hit_due = false;       // the kick's hit lands kKickHitDelay frames from now
};

// One frame of the player's control, before the game logic of a due tick.
ControlEvents run_player_control(PlayerControlState& state, const ControlInputs& in, ControlTargets& out);

// The dig of a stuck player: `dig` frames of digging give the box's growth and the speed in cells per second.
struct DigStep {
    float grow = 0;
    float speed = 0;
};
DigStep dig_step(int dig);

}  // namespace kr
