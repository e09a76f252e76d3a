#pragma once
// One steered creature's turn in the creature AI step: what the step knows of
// it this tick, handed from stage to stage of the per-creature pass.
#include "behaviours/path_search.h"
#include "entities/field_readers.h"

namespace kr {

struct CreatureAiState;
struct EntityState;

// Where the kernels move the creature this tick.
struct AiSteering {
    float x = 0, y = 0;
    int mode = 2;  // 1 towards the point, 2 no goal
    int flags = 0;  // steer_flag bits the stages add to those of the output
};

namespace ai_steer_mode {
inline constexpr int towards = 1;
inline constexpr int no_goal = 2;
}  // namespace ai_steer_mode

struct CreatureTurn {
    int slot = 0;
    int entity = 0;
    EntityState& e;        // its record in the host copy
    CreatureAiState& s;
    FieldMap& ai;          // its first enabled AnimalAIComponent
    const FieldMap* pf;    // its first enabled PathFindingComponent; null: every default
    bool flying = false;   // kind 2
    bool grounded = false;
    float feet_y = 0;      // a.y + box.w - 1
    AiSteering steer{};    // its own position with no goal until a stage says otherwise
    PathRequest request{}; // built fresh each tick
    bool wants_path = false;   // a stage asked for a path search
    bool npc_handled = false;  // the NPC item stage dealt with its prey this tick
    float aim_y = 0;           // the aim height target_aim_y chose this tick
};

}  // namespace kr
