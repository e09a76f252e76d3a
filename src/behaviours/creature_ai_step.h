#pragma once
// The creature AI of one tick: the navigation grid kept over the window, the
// grid's markers, and then every steered creature in slot order through its
// state machine, ending with the steering lane its GPU record moves by.
#include <random>

#include "behaviours/ai_probes.h"
#include "behaviours/move_animations.h"

namespace kr {

struct GpuSlots;
struct CreatureState;
struct PathGrid;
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
};

// Nothing happens before the first read-back at the view origin.
void run_creature_ai(CreatureAiContext& c);

// The per-creature pass of one slot (run_creature_ai's step 6): a slot that does not qualify is left alone.
void run_creature_ai_slot(CreatureAiContext& c, int slot);

}  // namespace kr
