#pragma once
// The creature AI of one tick: the navigation grid kept over the window, the
// grid's markers, and then every steered creature in slot order through its
// state machine, ending with the steering lane its GPU record moves by.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "behaviours/ai_probes.h"
#include "behaviours/move_animations.h"
#include "entities/sprite_animation.h"
#include "gpu/edits_record.h"
#include "spells/component_projectiles.h"

namespace kr {

struct GpuSlots;
struct CreatureState;
struct NpcItemServices;
struct CreatureTurn;
struct PathGrid;
struct ParticleRequests;
class MaterialTable;

inline constexpr int kAiWindowWidth = 1024;
inline constexpr int kAiWindowHeight = 576;
inline constexpr int kAiGridRebuildEvery = 15;  // ticks; a moved view rebuilds at once

struct CreatureAiContext {
    GpuSlots& slots;  // the records, the slots' entities, the entity world and the upload queue
    CreatureState& creatures;
    PathGrid& grid;
    MaterialDangerBytes& danger;
    const MaterialTable& materials;
    AiProbeView view;       // last frame's cells; their origin must be the view's for the step to run
    std::mt19937& rng;      // the engine's shared generator
    const PlayEntityAnimation& play;
    int tick = 0;
    int view_x = 0, view_y = 0;
    bool log = false;  // KR_AILOG
    bool slow_log = false;   // KR_AISLOW: a line for each path search above 3 ms
    bool path_log = false;   // KR_PATHLOG: the points of each path found
    bool steer_log = false;  // KR_AISTEER: each creature's steering every 10 ticks
    int wander_depth = -1;   // KR_AIDEPTH: the depth of a hunter's wander search after misses; -1 its own
    const uint8_t* projectiles = nullptr;  // last frame's projectile slots; null: no player projectile seen
    ParticleRequests* particles = nullptr;             // the frame's particle requests; null: none made
    std::vector<EditRecord>* cell_edits = nullptr;     // the frame's cell-edit list; null: nothing eaten
    std::vector<PendingShot>* shots = nullptr;         // creature_shot_queue; null: no ranged shot fired
    NpcItemServices* npc_items = nullptr;              // the items NPCs hold; null: NPCs pick up nothing
    // The named animation of the entity's sprite; null when it has none. Empty: no sprite has animations.
    std::function<const SpriteAnimation*(int entity, const std::string& name)> animation = {};
    // Plays or queues the events of the entity's named animation. Empty: none.
    std::function<void(int entity, int slot, const std::string& name)> fire_events = {};
    bool player_present = false;  // set by the step: a player entity exists and slot 0 is not freed
};

// Nothing happens before the first read-back at the view origin.
void run_creature_ai(CreatureAiContext& c);

// The per-creature pass of one slot (run_creature_ai's step 6): a slot that does not qualify is left alone.
void run_creature_ai_slot(CreatureAiContext& c, int slot);

}  // namespace kr
