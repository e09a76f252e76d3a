// A steered creature's jump take-off, its path search within the step's
// budget, and the following of its path with the marks where it got stuck.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_ai_state.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_paths.h"
#include "behaviours/creature_state.h"
#include "behaviours/creature_turn.h"
#include "behaviours/path_grid.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr float kMinDistance = 1.1920929e-7f;  // 2^-23
constexpr float kMinFlightTicks = 0.001f;
// Longest time after take-off in which a leap can hurt the prey; run_dash ends it earlier on
// landing.
constexpr int kDashContactTicks = 60;
constexpr double kSlowSearchMs = 3;
constexpr float kJumpPointReachX = 2;    // x tolerance at a jump and before one
constexpr float kChaseHeight = 12;       // a prey this close in height is chased straight...
constexpr float kChaseAcross = 4;        // ...when it is farther than this across
constexpr int kSteerLogEvery = 10;


// Flyers are measured at the body's own position, walkers at the feet, because a walker's path
// points lie at the ground.
float reference_y(const CreatureTurn& t) { return t.flying ? t.e.a.y : t.feet_y; }

void steer_at(CreatureTurn& t, float x, float y, int mode) {
    t.steer.x = x;
    t.steer.y = y;
    t.steer.mode = mode;
}
void stand(CreatureTurn& t) { steer_at(t, t.e.a.x, t.e.a.y, ai_steer_mode::no_goal); }

void print_path(const CreatureTurn& t) {
    for (const PathPoint& p : t.s.path) std::printf(" (%d,%d%s)", p.x, p.y, p.is_jump ? "J" : "");
    std::printf("  feet %.1f rny %.1f%c", double(t.feet_y),
                path_finding_number(t, "distance_to_reach_node_y", 6) + path_finding_number(t, "y_walking_compensation", 0), '\n');
}

// The search of a creature whose path is used up, when it is due and the step's budget allows.
void search_if_due(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    AiSearchBudget& budget = c.creatures.search_budget;
    if (t.steer.mode != ai_steer_mode::towards || s.path_index < s.path.size() || c.tick < s.next_search ||
        !budget.allows())
        return;
    // Expired marks go before the search so that they no longer block it. Marks and expiries are
    // parallel vectors, erased at the same index, and walking backwards keeps the indices still to
    // visit valid.
    for (size_t i = s.avoid_marks.size(); i-- > 0;)
        if (s.avoid_expiry[i] <= c.tick) {
            s.avoid_marks.erase(s.avoid_marks.begin() + std::ptrdiff_t(i));
            s.avoid_expiry.erase(s.avoid_expiry.begin() + std::ptrdiff_t(i));
        }
    int nodes = 0;
    PathRequest& q = t.request;
    q.iteration_counter = &nodes;
    q.blocked_moves = &s.avoid_marks;
    const auto t0 = std::chrono::steady_clock::now();
    s.path = find_path(c.grid, t.e.a.x, t.e.a.y, q);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // The counter is a local variable and the request outlives this call, so both borrowed
    // pointers are taken back.
    q.iteration_counter = nullptr;
    q.blocked_moves = nullptr;
    ++budget.searches;
    budget.nodes += nodes;
    s.path_index = 0;
    // The default gap of 30 ticks is shortened by 0 to 15, which spreads the searches of creatures
    // that started together. An empty result also waits for this tick.
    s.next_search = c.tick + std::max(int(path_finding_number(t, "frames_between_searches", 30)), 1) - int(c.rng() % 16);
    if (!c.slow_log && !c.log && !c.path_log) return;
    const std::string file = c.slots.world.get_filename(t.entity);
    if (c.slow_log && ms > kSlowSearchMs)
        std::printf("frame %d: slow search %.1f ms, %d nodes, ai %d (%s) goal %d jump %d fly %d path %zu%c", c.tick, ms,
                    nodes, t.entity, file.c_str(), q.goal_mode, int(q.can_jump), int(q.can_fly), s.path.size(),
                    '\n');
    if (c.log) {
        const bool jumps = std::any_of(s.path.begin(), s.path.end(), [](const PathPoint& p) { return p.is_jump; });
        std::printf("frame %d: ai %d (%s) at (%.0f, %.0f) state %d prey %d path %zu nodes%s%c", c.tick, t.entity,
                    file.c_str(), double(t.e.a.x), double(t.e.a.y), s.state, s.prey_slot, s.path.size(),
                    jumps ? " (jumps)" : "", '\n');
    }
    if (c.path_log) print_path(t);
}

// The grid cell below a walker's path point is open with an open side: a gap it walks over.
bool over_a_gap(const PathGrid& g, const PathPoint& p) {
    // Undoes the point's offset of 2 px within its cell: with the origin at 0, x = 42 gives column
    // 10 and y = 82 gives row 20, and the added 1 moves to the cell below.
    const int column = int(std::floor(float(p.x - g.origin_x - 2) / 4.0f));
    const int row = int(std::floor(float(p.y - g.origin_y - 2) / 4.0f)) + 1;
    return g.inside(column, row) && !g.solid_at(column, row) &&
           (!g.solid_at(column - 1, row) || !g.solid_at(column + 1, row));
}

// The next point is reached when it lies within the tolerances; a reached point before a jump prepares it.
void reach_point(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    const PathPoint& p = s.path[s.path_index];
    // Points carry an offset of 2 px, taken off here as in steer_at_point, so that the reach test
    // and the steering agree on the place.
    const float dx = float(p.x) - 2 - t.e.a.x;
    float dy = float(p.y) - 2 + float(path_finding_number(t, "mNodeProximityCheckCorrectionY", 0)) - reference_y(t);
    if (!t.flying && over_a_gap(c.grid, p)) dy += float(path_finding_number(t, "y_walking_compensation", 0));
    // At a jump the field's tolerance is replaced by a fixed 2 px, as the stored jump velocity
    // belongs to one starting point.
    const float reach_x =
        p.is_jump || p.next_is_jump ? kJumpPointReachX : float(path_finding_number(t, "distance_to_reach_node_x", 2));
    const float reach_y = float(path_finding_number(t, "distance_to_reach_node_y", 6));
    if (std::fabs(dx) > reach_x || std::fabs(dy) > reach_y) return;
    ++s.path_index;
    s.stuck_ticks = 0;
    // A walker still in the air, or with a jump pending, is not prepared here;
    // jump_from_previous_point tries again on later ticks.
    if (p.next_is_jump && s.path_index < s.path.size() && t.grounded && s.jump_at < 0) {
        const PathPoint& next = s.path[s.path_index];
        if (next.is_jump) prepare_jump(c, t, next.jump_vx, next.jump_vy, false);
    }
}

// A jump point taken from a standing start beside the point before it.
void jump_from_previous_point(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    const PathPoint& p = s.path[s.path_index];
    // The index test protects the look at the point before, and jump_at keeps a preparation from
    // being started twice.
    if (!p.is_jump || !t.grounded || s.jump_at >= 0 || s.path_index == 0) return;
    const PathPoint& before = s.path[s.path_index - 1];
    if (before.next_is_jump && std::fabs(t.e.a.x - (float(before.x) - 2)) <= kJumpPointReachX)
        prepare_jump(c, t, p.jump_vx, p.jump_vy, false);
}

// Too long on one point: the creature's cell gets a mark against the point's direction, the path goes.
bool got_stuck(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    // Counts ticks since the last reached point; with the default of 60 the 61st is the one that
    // gives up.
    if (++s.stuck_ticks <= int(path_finding_number(t, "frames_to_get_stuck", 60))) return false;
    s.stuck_ticks = 0;
    const PathPoint& p = s.path[s.path_index];
    const float ref = reference_y(t);
    const int column = int(std::floor((t.e.a.x - float(c.grid.origin_x)) / 4.0f));
    const int row = int(std::floor((ref - float(c.grid.origin_y)) / 4.0f));
    // Sideways comes first, and only within 2 px across does height decide: at x = 100 a point at
    // 97 marks left, while one at 99 marks up or down.
    const uint8_t bit = float(p.x) < t.e.a.x - 2   ? path_block::left
                        : float(p.x) > t.e.a.x + 2 ? path_block::right
                        : float(p.y) < ref         ? path_block::up
                                                   : path_block::down;
    const uint64_t key = path_cell_key(c.grid, column, row);
    auto it = std::find_if(s.avoid_marks.begin(), s.avoid_marks.end(), [key](const auto& m) { return m.first == key; });
    if (it != s.avoid_marks.end()) {
        // A cell can be blocked in several directions. A repeated mark adds its direction and
        // renews the time for all of them.
        it->second |= bit;
        s.avoid_expiry[size_t(it - s.avoid_marks.begin())] = c.tick + kAvoidMarkTicks;
    } else {
        s.avoid_marks.emplace_back(key, bit);
        s.avoid_expiry.push_back(c.tick + kAvoidMarkTicks);
    }
    // Has to come after the direction is worked out, since p refers into this path. Making the
    // search due now lets follow_path look for another way in the same tick.
    s.clear_path();
    s.next_search = c.tick;
    return true;
}

// Towards the next path point: a flyer at the point, a walker with its feet on it.
void steer_at_point(CreatureTurn& t) {
    const PathPoint& p = t.s.path[t.s.path_index];
    steer_at(t, float(p.x) - 2, t.flying ? float(p.y) - 2 : float(p.y) - (t.e.box.w - 1), ai_steer_mode::towards);
}

// Without a path a hunting or helping walker runs straight at a prey on its own level.
void steer_without_path(CreatureAiContext& c, CreatureTurn& t) {
    const CreatureAiState& s = t.s;
    if (!t.flying && s.prey_slot >= 0 && (s.state == ai_state::hunting || s.state == ai_state::helping)) {
        const EntityState& prey = c.slots.ents[size_t(s.prey_slot)];
        if (std::fabs(prey.a.y - t.e.a.y) < kChaseHeight && std::fabs(prey.a.x - t.e.a.x) > kChaseAcross) {
            steer_at(t, prey.a.x, t.e.a.y, ai_steer_mode::towards);
            return;
        }
    }
    stand(t);
}

void follow_path(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    // reach_point may use up the last point, so the size is tested again before steering.
    if (s.path_index < s.path.size()) reach_point(c, t);
    if (s.path_index < s.path.size()) {
        steer_at_point(t);
        jump_from_previous_point(c, t);
        // Getting stuck empties the path. If the new search finds one, its first point is steered
        // at immediately; if the budget refuses, the test below falls back to steering without a
        // path.
        if (got_stuck(c, t)) {
            search_if_due(c, t);
            if (s.path_index < s.path.size()) steer_at_point(t);
        }
    }
    if (s.path_index >= s.path.size()) steer_without_path(c, t);
}

}  // namespace

// Ends the preparation that prepare_jump began. jump_at is cleared before the ground test, so a
// creature that has slipped into the air loses this jump instead of taking it on landing.
void take_off_jump(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    if (s.jump_at < 0 || c.tick < s.jump_at) return;
    s.jump_at = -1;
    if (!t.grounded) {
        if (c.log)
            std::printf("frame %d: ai %d: the jump preparation ended in the air (no jump)%c", c.tick, t.entity, '\n');
        return;
    }
    EntityState& e = t.e;
    // A dash is aimed again from where the creature stands now to the stored target, with the arc
    // of start_leap. If it is too close to that target, the velocity from the preparation stays.
    if (s.jump_is_dash) {
        const float dx = s.dash_target_x - e.a.x, dy = s.dash_target_y - e.a.y;
        const float distance = std::hypot(dx, dy);
        const float ticks = float(field_number_or(t.ai, "attack_dash_lob", 0.9)) * 60.0f * distance /
                            std::max(float(path_finding_number(t, "jump_speed", 200)), 1.0f);
        if (distance >= kMinDistance && ticks > kMinFlightTicks) {
            const float g = std::max(e.mv.w * 3600.0f, 1.0f);
            s.jump_vx = 60.0f * dx / ticks;
            // The rise that cancels gravity over the flight: a level leap of 40 px with lob 0.9
            // and speed 200 takes 10.8 ticks, and at a gravity of 360 it needs -32.4 px per
            // second, upwards.
            s.jump_vy = 60.0f * (dy - 0.5f * g * ticks * ticks / 3600.0f) / ticks;
            s.jump_time = ticks;
        }
    }
    // Jump velocities are per second, the entity's are per tick.
    e.a.z = s.jump_vx / 60.0f;
    e.a.w = s.jump_vy / 60.0f;
    upload_host_ent(c.slots, t.slot, ent_offset::a + ent_offset::lz, 8);
    s.jump_tick = c.tick;
    if (c.play) c.play(t.entity, t.slot, "jump_up", c.tick, false);
    if (s.jump_is_dash) {
        // Replaces the window set by start_leap, which run_dash may have closed while the walker
        // was still on the ground. A flight of 10.8 ticks puts dash_fly_until at tick + 12.
        s.dash_until = c.tick + kDashContactTicks;
        s.dash_fly_until = int(std::ceil(s.jump_time)) + c.tick + 1;
    }
    if (c.log)
        std::printf("frame %d: ai %d jumps (%.0f, %.0f)%s%c", c.tick, t.entity, double(s.jump_vx), double(s.jump_vy),
                    s.jump_is_dash ? " (dash)" : "", '\n');
}

// Expects the steering mode from choose_movement_goal. The search comes first so that a new path
// is followed in the same tick.
void search_and_follow_path(CreatureAiContext& c, CreatureTurn& t) {
    search_if_due(c, t);
    if (t.steer.mode == ai_steer_mode::towards) follow_path(c, t);
    // Comes after following because reach_point may just have begun a preparation; the creature
    // must stay at its take-off point until the jump is due.
    if (t.s.jump_at >= 0) stand(t);
    if (c.steer_log && c.tick % kSteerLogEvery == 0)
        std::printf("frame %d: steer %d at (%.1f, %.1f) v (%.2f, %.2f) -> (%.0f, %.0f) mode %d node %zu/%zu grounded %d%c",
                    c.tick, t.entity, double(t.e.a.x), double(t.e.a.y), double(t.e.a.z), double(t.e.a.w),
                    double(t.steer.x), double(t.steer.y), t.steer.mode, size_t(t.s.path_index), t.s.path.size(),
                    int(t.grounded), '\n');
}

}  // namespace kr
