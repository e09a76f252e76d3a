#pragma once
// The creature AI's path stages: the path request built fresh each tick from
// the creature's PathFindingComponent and AnimalAIComponent, the movement
// goal its state gives (with the leash around its home), the take-off of a
// prepared jump, and the path search within the step's budget with the
// following of the path point by point, where a creature that gets stuck
// marks its cell and drops the path. The steering point and mode they leave in
// the turn go into the record's ex15.
namespace kr {

struct CreatureAiContext;
struct CreatureTurn;

inline constexpr int kLeashReturnTicks = 240;  // state 21 lasts this long at most
inline constexpr int kAvoidMarkTicks = 240;    // a stuck mark lasts this long
inline constexpr float kHomeReach = 8;         // pixels from home that end state 21

// A prey slot that is no longer there is dropped; the request's movement kinds, limits, jumps, gravity and
// avoided dangers; the steering starts with no goal.
void request_path(CreatureAiContext& c, CreatureTurn& t);

// The request's goal and the steering mode by the creature's state, and the leash.
void choose_movement_goal(CreatureAiContext& c, CreatureTurn& t);

// A prepared jump that is due takes off when the creature stands on the ground.
void take_off_jump(CreatureAiContext& c, CreatureTurn& t);

// The search when the path is used up and the budget allows, then the next point to steer at.
void search_and_follow_path(CreatureAiContext& c, CreatureTurn& t);

}  // namespace kr
