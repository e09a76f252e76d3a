#pragma once
// The parts of a limb boss's turn, in their order: the goal, the movement,
// the eating, the limbs (the animator, walkers, attackers) and their pose.
// One LimbBossTurn carries what they share of the boss this tick.
#include <cmath>
#include <string>
#include <vector>

#include "behaviours/limb_boss_state.h"
#include "behaviours/limb_boss_step.h"
#include "entities/entity_state.h"
#include "entities/field_readers.h"

namespace kr {

struct EntityDef;
struct LimbDef;

struct LimbBossTurn {
    int slot = 0;
    int entity = 0;
    EntityState& e;
    LimbBossState& s;
    const std::vector<LimbDef>& groups;
    const FieldMap* boss = nullptr;     // the LimbBossComponent; null without one
    const FieldMap* ai = nullptr;       // the first enabled AnimalAIComponent
    const FieldMap* physics = nullptr;  // the PhysicsAIComponent
    const FieldMap* shape = nullptr;    // the PhysicsShapeComponent
    const FieldMap* path_finding = nullptr;  // the PathFindingComponent
    int state = 0;                      // the LimbBossComponent's
    bool player_available = false;
    LimbVec player = {};  // its position while available
    int32_t player_herd = 0;  // its ex8.y
    LimbVec pos = {};     // the body after its move
    bool armed_child = false;  // an alive child with an IKLimbAttackerComponent disarms the attacking limbs
    std::vector<const EntityDef*> defs = {};  // per limb group; null: no definition
    std::vector<float> lengths = {};          // per limb group
};

inline float limb_length(LimbVec v) { return std::hypot(v.x, v.y); }
inline LimbVec limb_sub(LimbVec a, LimbVec b) { return {a.x - b.x, a.y - b.y}; }
inline LimbVec limb_add(LimbVec a, LimbVec b) { return {a.x + b.x, a.y + b.y}; }
inline LimbVec limb_scale(LimbVec a, float k) { return {a.x * k, a.y * k}; }
inline float limb_dot(LimbVec a, LimbVec b) { return a.x * b.x + a.y * b.y; }
// v / |v|, (0, 0) for the zero vector.
LimbVec limb_unit(LimbVec v);
// v cut to at most `most` long.
LimbVec limb_shorten(LimbVec v, float most);
// A uniform draw of [0, 1) from the shared generator.
float limb_draw(LimbBossContext& c);

// Where the body wants to go (goal by state, by sight and ex15, then the path's next point).
LimbVec limb_boss_goal(LimbBossContext& c, LimbBossTurn& t);
// The capped steering force into the velocity, then the move that solid cells and the window edge stop.
void move_limb_boss(LimbBossContext& c, LimbBossTurn& t, LimbVec goal);
// Each enabled CellEaterComponent's eat record at the body, under the frame's cap.
void eat_limb_boss_cells(LimbBossContext& c, LimbBossTurn& t);

// The boss's IKLimbsAnimatorComponent places every foot: limp, or the gait on two ticks of three.
void animate_limbs(LimbBossContext& c, LimbBossTurn& t, FieldMap& animator);
// An IKLimbWalkerComponent limb of a boss without an animator finds its own foothold.
void drive_walker(LimbBossContext& c, LimbBossTurn& t, size_t i);
// An IKLimbAttackerComponent limb reaches for a hostile creature, winds up and strikes.
void drive_attacker(LimbBossContext& c, LimbBossTurn& t, size_t i);
// The two-segment leg from the body to the foot with its knee, into the group's segment records.
void pose_limb(LimbBossContext& c, LimbBossTurn& t, size_t i, bool disarmed);

}  // namespace kr
