#pragma once
// What the limb bosses keep between ticks: per boss entity its path towards
// the goal, its velocity, home and goals, its last state and wander deadline,
// and one LimbState per limb group of its GPU record.
#include <vector>

#include "behaviours/path_search.h"

namespace kr {

struct LimbVec {
    float x = 0, y = 0;
};

// One limb group: where its foot is and wants to be, and what it is doing.
struct LimbState {
    LimbVec foot, target;
    LimbVec prev_body;  // the body position the walker moved from
    float bend = 0;     // 0..1 between the two knee solutions
    float timer = 0;    // of an attacker's wind-up and strike
    LimbVec prev_foot;  // of a limp limb
    int mode = 0;         // walkers: 1 attached to a foothold; attackers: kLimbIdle, kLimbWindUp, kLimbStrike
    int attack_slot = -1; // the slot an attacker goes for
    bool initialised = false;
    bool on_ground = false;
};

inline constexpr int kLimbIdle = 0, kLimbWindUp = 1, kLimbStrike = 2;
inline constexpr int kLimbAttached = 1;

struct LimbBossState {
    CreaturePath path;  // plans on its first use: its re-plan tick is 0
    bool initialised = false;
    LimbVec prev;         // body position of the last tick
    LimbVec v;            // world units (10 cells) a second
    LimbVec home;         // body position when the state was (re)made
    LimbVec anchor;       // goal anchor
    LimbVec target;       // wander or chase target
    int last_state = -1;
    int wander_deadline = 0;  // a tick
    bool chasing = false;     // a boss without a LimbBossComponent has seen the player
    std::vector<LimbState> limbs;
};

}  // namespace kr
