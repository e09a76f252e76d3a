#pragma once
// The worms of one tick: every worm of the GPU entity table whose head lies
// in the window swims through the ground towards a wander point, a prey or an
// attractor, bites, eats and drags its segments after it; a worm without a
// WormComponent is a dragon and flies its fight programme instead. The host
// moves them all and writes their records for the kernels to draw.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "behaviours/ai_probes.h"
#include "gpu/edits_record.h"
#include "spells/component_projectiles.h"

namespace kr {

struct GpuSlots;
struct CreatureState;
struct ParticleRequests;
class MaterialTable;

inline constexpr int kWormWindowWidth = 1024;
inline constexpr int kWormWindowHeight = 576;

struct WormContext {
    GpuSlots& slots;  // the records, the worm registry, the slots' entities, the entity world, the uploads
    CreatureState& creatures;  // the worm states
    const MaterialTable& materials;
    AiProbeView view;   // last frame's cells; their origin must be the view's for the step to run
    std::mt19937& rng;  // the engine's shared generator
    int tick = 0;
    int view_x = 0, view_y = 0;
    bool log = false;         // KR_WORMLOG: a worm line every 60 ticks, its segments every 10
    bool script_log = false;  // KR_SCRIPTLOG: the dragon's line every 60 ticks and its volleys
    ParticleRequests* particles = nullptr;          // the frame's particle requests; null: no spray
    std::vector<EditRecord>* cell_edits = nullptr;  // the frame's cell-edit list; null: nothing eaten
    std::vector<PendingShot>* shots = nullptr;      // creature_shot_queue; null: the dragon fires nothing
    // Fires the events of the entity's named animation. Empty: none.
    std::function<void(int entity, int slot, const std::string& name)> fire_events = {};
};

// Nothing moves without an entity world's worms or before the first read-back at the view origin.
void run_worms(WormContext& c);

}  // namespace kr
