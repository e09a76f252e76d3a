#pragma once
// What the physics creatures step keeps of one creature between ticks: its
// path towards the goal, where it last saw the player, the hit points it had,
// and when it may shoot again.
#include "behaviours/path_search.h"

namespace kr {

struct PhysicsCreatureState {
    // Planned for a target far from any, so that the first goal plans a path.
    CreaturePath path{.path = {}, .next = 0, .replan_frame = 0, .target_x = 1e9f, .target_y = 1e9f};
    bool has_seen = false;               // the player was seen once; its spot is below
    float seen_x = 0, seen_y = 0;
    float last_hp = -1e9f;               // below -1e8: not known yet, so no hit is seen
    int next_attack = 0;                 // tick of the next ranged attack
};

}  // namespace kr
