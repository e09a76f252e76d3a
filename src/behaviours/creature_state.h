#pragma once
// What the tick keeps of the creatures between ticks: the animation the
// creature AI chose for a creature standing still, per GPU slot, the AI's
// state per steered creature and when its navigation grid was last rebuilt.
#include <map>
#include <string>
#include <vector>

#include "behaviours/creature_ai_state.h"
#include "gpu/entity_table.h"

namespace kr {

struct CreatureState {
    std::vector<std::string> idle_animation = std::vector<std::string>(kEntitySlots);  // empty: none chosen
    std::map<int, CreatureAiState> ai_states;  // by entity id, kept while the entity lives
    int grid_tick = -1000;                     // tick of the last grid rebuild
    int grid_view_x = 0, grid_view_y = 0;      // view origin of that rebuild
};

}  // namespace kr
