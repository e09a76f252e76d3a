// Where a physics creature flies: to the player while it sees it, else to
// the spot it last saw it, else nowhere; along a flying path when the goal is
// farther than a few cells.
#include <cmath>
#include <string>

#include "behaviours/ai_probes.h"
#include "behaviours/ai_readers.h"
#include "behaviours/physics_creature_parts.h"
#include "behaviours/physics_creature_state.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "entities/runtime_routines.h"

namespace kr {

namespace {

constexpr double kPathFrom = 8;  // a goal at most this far is flown to straight

// Seen when within the detection box and in sight, or sensed through walls.
bool sees_player(PhysicsCreatureContext& c, const PhysicsCreatureTurn& t, const EntityState& player) {
    const FieldMap& ai = *t.ai;
    const double rx = t.e.ai.x > 0 ? double(t.e.ai.x) : field_number_or(ai, "creature_detection_range_x", 50);
    const double ry = t.e.ai.y > 0 ? double(t.e.ai.y) : field_number_or(ai, "creature_detection_range_y", 20);
    if (!(std::fabs(player.a.x - t.b.x) < rx && std::fabs(player.a.y - t.b.y) < ry)) return false;
    return field_number_or(ai, "sense_creatures_through_walls", 0) != 0 ||
           limb_line_of_sight(c.view, float(t.b.x), float(t.b.y), player.a.x, player.a.y);
}

}  // namespace

void choose_physics_creature_goal(PhysicsCreatureContext& c, PhysicsCreatureTurn& t, bool player_available) {
    EntityRuntime& world = c.slots.world;
    const EntityState& player = c.slots.ents[0];
    PhysicsCreatureState& s = t.s;
    t.seen = t.ai && player_available && player.ex8.y != t.e.ex8.y && sees_player(c, t, player);
    if (t.seen) {
        s.has_seen = true;
        s.seen_x = player.a.x;
        s.seen_y = player.a.y;
        t.pai["mHasLastPosition"] = "1";
        t.pai["mLastPositionWhenHadPath.x"] = std::to_string(s.seen_x);
        t.pai["mLastPositionWhenHadPath.y"] = std::to_string(s.seen_y);
    }
    t.goal_x = s.has_seen ? s.seen_x : float(t.b.x);
    t.goal_y = s.has_seen ? s.seen_y : float(t.b.y);
    if (std::hypot(t.goal_x - t.b.x, t.goal_y - t.b.y) <= kPathFrom) return;
    const FieldMap* pf = first_component_fields(world, t.entity, "PathFindingComponent");
    const int space = truncate_to_int((pf ? field_number_or(*pf, "space_required", 0) : 0) * 0.25);
    const int depth = truncate_to_int(t.ai ? field_number_or(*t.ai, "pathfinding_max_depth_has_target", 120) : 120);
    const CreaturePath::Waypoint w =
        s.path.next_waypoint(c.grid, float(t.b.x), float(t.b.y), t.goal_x, t.goal_y, c.tick, space, depth);
    t.goal_x = w.x;
    t.goal_y = w.y;
}

}  // namespace kr
