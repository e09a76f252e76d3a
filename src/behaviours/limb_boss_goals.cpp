// Where a limb boss wants to go: by its LimbBossComponent's state (chase,
// flee, a set point, a wander round home), or, without one, towards the
// player once seen and by the creature AI's steering point; then the next
// point of a flying path there.
#include <cmath>

#include "behaviours/ai_readers.h"
#include "behaviours/limb_boss_parts.h"
#include "behaviours/path_grid.h"
#include "entities/entity_state.h"

namespace kr {

namespace {

constexpr float kFleeDistance = 100;
constexpr int kWanderTicks = 240;
constexpr float kWanderReach = 20;  // a wander target nearer than this is replaced
constexpr float kWanderBox = 100;
constexpr int kWanderDraws = 16;
constexpr float kPathFrom = 8;  // a goal nearer than this is steered at directly
constexpr int kPathDepth = 120;

enum BossState { kWander = 0, kChase = 1, kFlee = 2, kHold = 3, kMoveTo = 4, kChaseToo = 5 };

LimbVec wander_target(LimbBossContext& c, LimbBossTurn& t) {
    LimbBossState& s = t.s;
    const LimbVec body{t.e.a.x, t.e.a.y};
    if (c.tick < s.wander_deadline && limb_length(limb_sub(s.target, body)) >= kWanderReach) return s.target;
    s.wander_deadline = c.tick + kWanderTicks;
    for (int i = 0; i < kWanderDraws; ++i) {
        const float ux = limb_draw(c);
        const float uy = limb_draw(c);
        const LimbVec p{s.home.x + (2 * ux - 1) * kWanderBox, s.home.y + (2 * uy - 1) * kWanderBox};
        if (!is_solid_cell_in_view(c.view, int(std::floor(p.x)), int(std::floor(p.y)))) {
            s.target = p;
            break;
        }
    }
    return s.target;
}

LimbVec goal_by_state(LimbBossContext& c, LimbBossTurn& t) {
    const LimbVec body{t.e.a.x, t.e.a.y};
    switch (t.state) {
    case kChase:
    case kChaseToo:
        if (t.player_available) return t.player;
        break;
    case kFlee:
        if (t.player_available) {
            LimbVec away = limb_unit(limb_sub(body, t.player));
            if (away.x == 0 && away.y == 0) away = {0, -1};
            return limb_add(body, limb_scale(away, kFleeDistance));
        }
        break;
    case kMoveTo:
        return {float(field_number_or(*t.boss, "mMoveToPositionX", body.x)),
                float(field_number_or(*t.boss, "mMoveToPositionY", body.y))};
    case kWander: return wander_target(c, t);
    default: break;
    }
    return t.s.anchor;
}

// Without a LimbBossComponent: the player's spot once seen, then the creature AI's steering point.
LimbVec goal_by_sight(LimbBossContext& c, LimbBossTurn& t) {
    LimbBossState& s = t.s;
    const EntityState& e = t.e;
    LimbVec goal = s.anchor;
    if (t.ai && t.player_available && t.player_herd != e.ex8.y) {
        const float rx = e.ai.x > 0 ? e.ai.x : float(field_number_or(*t.ai, "creature_detection_range_x", 50));
        const float ry = e.ai.y > 0 ? e.ai.y : float(field_number_or(*t.ai, "creature_detection_range_y", 20));
        const bool near = std::abs(t.player.x - e.a.x) < rx && std::abs(t.player.y - e.a.y) < ry;
        if (near && (field_number_or(*t.ai, "sense_creatures_through_walls", 0) != 0 ||
                     limb_line_of_sight(c.view, e.a.x, e.a.y, t.player.x, t.player.y))) {
            s.target = t.player;
            s.chasing = true;
        }
    }
    if (s.chasing) goal = s.target;
    if (t.ai) goal = e.ex15.z > 0.5f && e.ex15.z < 1.5f ? LimbVec{e.ex15.x, e.ex15.y} : LimbVec{e.a.x, e.a.y};
    return goal;
}

}  // namespace

LimbVec limb_boss_goal(LimbBossContext& c, LimbBossTurn& t) {
    LimbVec goal = t.boss ? goal_by_state(c, t) : goal_by_sight(c, t);
    const LimbVec body{t.e.a.x, t.e.a.y};
    if (t.shape && !t.ai && t.state != kHold && limb_length(limb_sub(goal, body)) > kPathFrom) {
        const int space = int(limb_param(t.path_finding, "space_required", 0) * 0.25);
        const CreaturePath::Waypoint w =
            t.s.path.next_waypoint(c.grid, body.x, body.y, goal.x, goal.y, c.tick, space, kPathDepth);
        goal = {w.x, w.y};
    }
    return goal;
}

}  // namespace kr
