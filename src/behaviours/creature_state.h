#pragma once
// What the tick keeps of the creatures between ticks: the animation the
// creature AI chose for a creature standing still, per GPU slot, the AI's
// state per steered creature, when its navigation grid was last rebuilt, the
// tick's player projectile points, the step's path-search budget, the
// player's pending kick and the special creatures' states.
#include <map>
#include <string>
#include <vector>

#include "behaviours/creature_ai_state.h"
#include "behaviours/limb_boss_state.h"
#include "behaviours/physics_creature_state.h"
#include "behaviours/worm_state.h"
#include "gpu/entity_table.h"

namespace kr {

// A point of the world in pixels.
struct AiPoint {
    float x = 0, y = 0;
};

// What one creature AI step has spent on path searches, over all its creatures.
struct AiSearchBudget {
    static constexpr int kSearches = 6;       // searches a step
    static constexpr int kNodes = 20000;      // search nodes a step
    int searches = 0;
    int nodes = 0;

    bool allows() const { return searches < kSearches && nodes < kNodes; }
};

struct CreatureState {
    std::vector<std::string> idle_animation = std::vector<std::string>(kEntitySlots);  // empty: none chosen
    std::map<int, CreatureAiState> ai_states;  // by entity id, kept while the entity lives
    int grid_tick = -1000;                     // tick of the last grid rebuild
    int grid_view_x = 0, grid_view_y = 0;      // view origin of that rebuild
    std::vector<AiPoint> player_projectiles;   // this tick's projectiles of the player, from last frame's copy
    AiSearchBudget search_budget;              // this step's, from nothing at its start
    int kick_frame = -1;                       // tick the player's kick lands, -1 none pending
    // The laser sight's spark materials ("spark_red_bright", "spark_blue"), looked up once: -2 not yet, -1 none.
    int laser_materials[2] = {-2, -2};
    std::map<int, float> invisibility_hp;  // INVISIBILITY component -> its wearer's hp at its last tick
    std::map<int, LimbBossState> limb_bosses;  // by boss entity id, kept while the entity lives
    std::map<int, PhysicsCreatureState> physics_creatures;  // by entity id, kept while the entity lives
    std::map<int, WormState> worm_states;  // worms and dragons by entity id, kept while the entity lives
};

}  // namespace kr
