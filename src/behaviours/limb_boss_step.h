#pragma once
// The limb bosses of one tick: every boss of the GPU entity table's limb
// registry chooses a goal by its state or by sight, moves there by a capped
// steering force that keeps it out of solid cells and inside the window, eats
// cells with its CellEaterComponents, carries its hanging chains along, and
// places and poses its limbs. A dead boss hides its segments and chains.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "behaviours/ai_probes.h"
#include "gpu/edits_record.h"

namespace kr {

struct GpuSlots;
struct CreatureState;
struct PathGrid;
class MaterialTable;

inline constexpr int kLimbWindowWidth = 1024;
inline constexpr int kLimbWindowHeight = 576;
inline constexpr size_t kLimbEatCap = 250;  // cell edits in the frame past which no boss eats

struct LimbBossContext {
    GpuSlots& slots;  // the records, the registry, the slots' entities, the entity world and the upload queue
    CreatureState& creatures;
    const PathGrid& grid;
    const MaterialTable* materials = nullptr;  // for the eaters' ignored material; null: none spared
    AiProbeView view;     // last frame's cells; their origin must be the window's for the step to run
    std::mt19937& rng;    // the engine's shared generator
    int tick = 0;
    int view_x = 0, view_y = 0;
    bool log = false;                               // KR_SCRIPTLOG
    std::vector<EditRecord>* cell_edits = nullptr;  // the frame's cell-edit list; null: nothing eaten
    // Plays the entity's audio event ("limb_attach", "limb_attack"). Empty: silent.
    std::function<void(int entity, const std::string& event)> play_audio = {};
};

// Nothing happens before the first read-back at the window origin or without a limb boss.
void run_limb_bosses(LimbBossContext& c);

}  // namespace kr
