#pragma once
// The step of a tick that turns the held fire button into projectiles: fires
// the wand in the player's hand through the gun runtime and hands the shot on,
// with the side effects of a cast: recoil on the body, the wand's visual kick,
// the cast sounds, the shot and wand-fired script events and the workshop's
// spell visualizer. Main thread only.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gpu/cell_blocks.h"
#include "gpu/ctrl_record.h"

namespace kr {

class EntityRuntime;
class EntityDefCache;
class GunRuntime;
struct EntityState;
struct GpuWriteContext;
struct Shot;

// Kept by the frame loop for the run.
struct PlayerCastState {
    int player_cast_count = 0;    // ticks in which the player's wand fired
    double wand_recoil_kick = 0;  // set by every fire, decayed by the arm drawing
    // Entity file -> event roots of its enabled AudioComponents; filled on first use, never cleared.
    std::unordered_map<std::string, std::vector<std::string>> projectile_create_sounds;
};

// What the tick knows when the cast runs.
struct CastInputs {
    bool fire = false;               // the left button is held and no panel takes the click
    bool control = false;            // the player exists and the free camera is off
    int32_t aim_x = -1, aim_y = -1;  // aim cell of the window; x -1: no aim
    int32_t frame = 0;
    int32_t view_x = 0, view_y = 0;  // world cell at the window's top-left
    bool automated = false;          // --frames given
    bool castprobe = false;
    bool in_workshop = false;     // the player stands in a workshop's box (the inventory step)
    int selected_wand_slot = 0;   // 0..3
    int selected_item_slot = -1;  // -1: no item in hand
};

// Queues a shot as GPU projectiles: (shot, x, y, direction x, y, frame, shooter code, herd id); false when the
// request list is full and the shot is lost.
using SpawnShot =
    std::function<bool(const Shot& shot, float x, float y, float dx, float dy, int frame, int shooter, int herd)>;

// Services of other parts of the engine; an empty member does nothing.
struct CastServices {
    struct Audio {
        bool ready = false;
        std::function<void(std::string_view event, float x, float y, float volume)> play = {};
    } audio;
    // May change the kind keys of the shot's entries or drop entries: (shot, cast point, direction).
    std::function<void(Shot& shot, float x, float y, float dx, float dy)> run_shot_scripts = {};
    SpawnShot spawn_shot;
};

// The engine state the cast reads and writes.
struct CastWorld {
    std::span<const float, kCtrlWords> ctrl;  // the mapped control block: player position and facing
    EntityState& player_record;               // slot 0 of the host copy of the entity records
    GpuWriteContext& upload;                  // sends the player's velocity after a recoil
    CellTestView cells;
    EntityRuntime& runtime;
    GunRuntime& gun;
    std::span<const int> wand_slots;  // the player's wand slots: the entity in each, 0 for none
    EntityDefCache& defs;             // for the projectiles' create sounds
    CastServices services;
};

// One tick of the player's cast; does nothing unless the fire button fires the wand in hand.
void run_player_cast(PlayerCastState& state, const CastInputs& in, CastWorld& world);

}  // namespace kr
