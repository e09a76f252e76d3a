// The path request of a steered creature and the goal its state gives it.
#include <algorithm>
#include <cmath>

#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_ai_state.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_paths.h"
#include "behaviours/creature_turn.h"
#include "behaviours/jump_trajectories.h"
#include "behaviours/npc_held_items.h"
#include "behaviours/path_grid.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr int kSearchMissesBeforeWander = 40;
constexpr int kNewWanderTicks = 60;  // a hunter that never found prey wanders this long
constexpr int kIdleOneIn = 2001;
constexpr int kRecentWandTicks = 60;  // a wand fired this recently keeps the loose leash
constexpr float kLeashHunting = 0.75f, kLeashOther = 0.95f;

double ai_number(const CreatureTurn& t, const char* name, double def) { return field_number_or(t.ai, name, def); }

// The request aims at a point and the creature moves by its path.
void set_goal(CreatureTurn& t, int mode, float x, float y) {
    t.request.goal_mode = mode;
    t.request.goal_x = x;
    t.request.goal_y = y;
    t.wants_path = true;
}

// wander, seek_water and escape pass false and so replace the iteration limit that request_path
// filled in. hunt and help set only the depth and keep the with-goal limit.
void search_limits(CreatureTurn& t, int depth, bool with_goal) {
    t.request.max_depth = depth;
    t.request.iterations_max =
        int(path_finding_number(t, with_goal ? "iterations_max_with_goal" : "iterations_max_no_goal", 1500));
}

int depth_without_target(const CreatureTurn& t) { return int(ai_number(t, "pathfinding_max_depth_no_target", 50)); }
int depth_with_target(const CreatureTurn& t) { return int(ai_number(t, "pathfinding_max_depth_has_target", 120)); }

// Wandering: any cell far enough from the start that is neither liquid nor taken.
void wander(CreatureAiContext& c, CreatureTurn& t, int depth) {
    set_goal(t, 2, 0, 0);
    // A distance from 10 to 200, drawn anew on each call.
    t.request.flee_distance = int(c.rng() % 191) + 10;
    search_limits(t, depth, false);
}

void seek_water(CreatureAiContext& c, CreatureTurn& t) {
    set_goal(t, 5, 0, 0);
    // Keeps water out of the dangers to avoid, whatever request_path put there.
    t.request.avoid_danger &= uint8_t(~path_flag::water);
    search_limits(t, depth_without_target(t), false);
    // Once ex4.w is down to zero the state ends on the next tick. The comparison lets this shorten
    // the state but not extend it.
    if (t.e.ex4.w <= 0 && t.s.state_end > c.tick + 1) t.s.state_end = c.tick + 1;
}

// Slot 0 belongs to the player, whose entity comes from the world and not from the slot table.
int entity_of_slot(const CreatureAiContext& c, int slot) {
    return slot == 0 ? c.slots.world.player : c.slots.slot_entities[size_t(slot)];
}

// Has three outcomes: a current prey becomes the goal; a hunter that lost its prey finishes its
// path and then waits; one that never found any goes wandering.
void hunt(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    const EntityState& player = c.slots.ents[0];
    // Coming within range of the player once is enough: hunt_enabled is not cleared here when the
    // distance grows again.
    if (!s.hunt_enabled && c.player_present &&
        std::hypot(player.a.x - t.e.a.x, player.a.y - t.e.a.y) <
            float(ai_number(t, "max_distance_to_cam_to_start_hunting", 300)))
        s.hunt_enabled = true;
    if (s.hunt_enabled && s.prey_slot >= 0) {
        // A creature that fights only when provoked runs from its prey until the player has
        // attacked it.
        if (ai_number(t, "attack_only_if_attacked", 0) != 0 && !s.attacked_by_player) {
            plan_flee_from_target(c, t);
            return;
        }
        const EntityState& prey = c.slots.ents[size_t(s.prey_slot)];
        s.goal_x = prey.a.x;
        // The goal lies one pixel above the lower edge of the prey's box: a prey at y = 100 with
        // box.w = 6 gives 105. Flyers get this point, walkers the prey's own position.
        s.goal_y = prey.a.y + prey.box.w - 1;
        s.search_misses = 0;
        if (t.flying)
            set_goal(t, 1, s.goal_x, s.goal_y);
        else
            set_goal(t, 4, prey.a.x, prey.a.y);
        // The stored number is one higher than the herd the request takes, so a stored 0 becomes
        // -1.
        t.request.herd = t.e.ex8.y - 1;
        t.request.hostile_below = s.aggressiveness;
        t.request.target_entity = entity_of_slot(c, s.prey_slot);
        t.request.max_depth = depth_with_target(t);
        return;
    }
    if (s.found_prey) {
        // The rest of the old path is still walked. With points left search_if_due does not
        // search, so the request needs no goal here.
        if (s.path_index < s.path.size()) {
            s.search_misses = 0;
            t.wants_path = true;
        } else if (++s.search_misses > kSearchMissesBeforeWander) {
            wander(c, t, c.wander_depth >= 0 ? c.wander_depth : depth_without_target(t));
        }
        return;
    }
    // No path is wanted on this tick. Clearing the old one and making the search due now lets the
    // wandering begin on the next.
    s.state = ai_state::wander;
    s.state_end = c.tick + kNewWanderTicks;
    s.clear_path();
    s.next_search = c.tick;
}

void go_wandering(CreatureAiContext& c, CreatureTurn& t) {
    // The goal is set before the state may change, so on the tick that notices a prey the creature
    // still wanders; hunting plans its first goal on the next.
    wander(c, t, depth_without_target(t));
    if (t.s.prey_slot >= 0) {
        set_ai_state(t.s, ai_state::hunting, 0, c.tick);
        return;
    }
    // One chance in 2001 per tick, for an idle spell of 30 to 180 ticks.
    if (c.rng() % kIdleOneIn == 0) set_ai_state(t.s, ai_state::idle, int(c.rng() % 151) + 30, c.tick);
}

void help(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    s.hunt_enabled = true;
    // The field is written just on the change, not on each tick of helping.
    if (!s.found_prey) {
        s.found_prey = true;
        t.ai["mHasFoundPrey"] = "1";
    }
    // Only a walker heads for the prey itself. A flyer, or a helper without prey, goes to the
    // middle of the AI window.
    if (!t.flying && s.prey_slot >= 0) {
        const EntityState& prey = c.slots.ents[size_t(s.prey_slot)];
        set_goal(t, 4, prey.a.x, prey.a.y);
    } else {
        set_goal(t, 3, float(c.view_x + kAiWindowWidth / 2), float(c.view_y + kAiWindowHeight / 2));
    }
    t.request.max_depth = depth_with_target(t);
}

void escape(CreatureAiContext& c, CreatureTurn& t) {
    // The known threat comes first, then the last attacker. If the chosen one is no longer a live
    // creature there is nothing to run from, and the creature wanders.
    const int from = t.s.threat_slot >= 0 ? t.s.threat_slot : t.s.last_attacker;
    if (!live_creature_slot(c, from)) {
        wander(c, t, depth_without_target(t));
        return;
    }
    const EntityState& threat = c.slots.ents[size_t(from)];
    set_goal(t, 7, threat.a.x, threat.a.y);
    t.request.goal_distance = float(ai_number(t, "hide_from_prey_target_distance", 200));
    search_limits(t, depth_without_target(t), false);
}

// Far from home a creature turns back: at 0.75 of the leash while hunting (unless it fired a wand
// lately), at 0.95 otherwise.
void keep_leash(CreatureAiContext& c, CreatureTurn& t) {
    const float leash = float(ai_number(t, "max_distance_to_move_from_home", 0));
    // The default of 0 means no leash, and then the request gets no area either.
    if (leash <= 0) return;
    CreatureAiState& s = t.s;
    // The area is filled in before the early return below, so the search on the way home is
    // bounded too.
    t.request.area_x = s.home_x;
    t.request.area_y = s.home_y;
    t.request.area_radius = leash;
    if (s.state == ai_state::returning_home) return;
    // With a leash of 200 a hunter turns back beyond 150 px and the others beyond 190. A hunter
    // that used a wand in the last 60 ticks also gets 190.
    const bool loose = s.state != ai_state::hunting || c.tick - s.last_item_use <= kRecentWandTicks;
    const float f = loose ? kLeashOther : kLeashHunting;
    if (std::hypot(t.e.a.x - s.home_x, t.e.a.y - s.home_y) > leash * f)
        set_ai_state(s, ai_state::returning_home, kLeashReturnTicks, c.tick);
}

void return_home(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    set_goal(t, 4, s.home_x, s.home_y);
    // Arrival ends the state at this tick instead of waiting for its time to run out.
    if (std::hypot(t.e.a.x - s.home_x, t.e.a.y - s.home_y) <= kHomeReach) s.state_end = c.tick;
}

}  // namespace

// Builds the tick's request from the creature's fields and resets the steering to standing still.
// It has to run before choose_movement_goal, whose goals are written into this request and would
// be overwritten by it.
void request_path(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    // The goals index the slot table with prey_slot, so a dead prey, or the player's slot without
    // a player, is dropped first.
    if (s.prey_slot >= 0 && (!live_creature_slot(c, s.prey_slot) || (s.prey_slot == 0 && !c.player_present)))
        s.prey_slot = -1;
    PathRequest q;
    q.can_fly = t.flying && ai_number(t, "can_fly", 1) != 0;
    // Walking needs both tables to allow it; jumping is for walkers and needs either the field or
    // the entity's flag.
    q.can_walk = ai_number(t, "can_walk", 1) != 0 && path_finding_number(t, "can_walk", 1) != 0;
    q.can_jump = !t.flying && (path_finding_number(t, "can_jump", 0) != 0 || (t.e.st.w & ent_flag::can_jump));
    q.can_dive = path_finding_number(t, "can_dive", 0) != 0;
    q.can_swim_on_surface = path_finding_number(t, "can_swim_on_surface", 0) != 0;
    // Pixels to grid cells of four, rounded down: 10 px become 2 cells.
    q.space_cells = int(path_finding_number(t, "space_required", 0) * 0.25);
    q.cost_of_flying = float(path_finding_number(t, "cost_of_flying", 20));
    q.iterations_max = int(path_finding_number(t, "iterations_max_with_goal", 1500));
    q.initial_jump_max_distance_x = float(path_finding_number(t, "initial_jump_max_distance_x", 100));
    q.initial_jump_max_distance_y = float(path_finding_number(t, "initial_jump_max_distance_y", 80));
    q.jump_speed = float(path_finding_number(t, "jump_speed", 200));
    q.initial_jump_lob = float(path_finding_number(t, "initial_jump_lob", 1));
    if (t.pf)
        if (const auto it = t.pf->find("jump_trajectories"); it != t.pf->end())
            q.jump_trajectories = jump_trajectories_of(it->second);
    // Per tick squared to per second squared: 0.1 becomes 360. The floor of 1 keeps gravity
    // positive.
    q.gravity = std::max(t.e.mv.w * 3600.0f, 1.0f);
    // Fire counts as a danger just for entities with a positive ex9.z.
    q.avoid_danger = path_flag::poison | path_flag::radioactive | (t.e.ex9.z > 0 ? path_flag::fire : 0);
    t.request = q;
    t.wants_path = false;
    t.steer = {t.e.a.x, t.e.a.y, ai_steer_mode::no_goal, t.steer.flags};
}

// Runs the state's own goal first, then the leash, which may switch the state to returning home
// within the same tick. That is why the state is tested again afterwards, and return_home then
// replaces the goal just set.
void choose_movement_goal(CreatureAiContext& c, CreatureTurn& t) {
    switch (t.s.state) {
    case ai_state::seeking_water: seek_water(c, t); break;
    case ai_state::fleeing: plan_flee_from_target(c, t); break;
    case ai_state::hunting:
        if (c.npc_items) use_npc_item(c, t, *c.npc_items);
        // A creature whose turn the held item has taken gets no hunting goal, and
        // run_creature_attacks makes no attack decision for it.
        if (!t.npc_handled) hunt(c, t);
        break;
    case ai_state::wander: go_wandering(c, t); break;
    case ai_state::helping: help(c, t); break;
    case ai_state::escaping: escape(c, t); break;
    default: break;
    }
    keep_leash(c, t);
    if (t.s.state == ai_state::returning_home) return_home(c, t);
    // search_if_due and follow_path do nothing without this mode, so a goal that leaves wants_path
    // false makes the creature stand.
    if (t.wants_path) t.steer.mode = ai_steer_mode::towards;
}

}  // namespace kr
