#pragma once
// What the creature AI keeps of one steered creature between ticks, made with
// these values the first time the creature is looked at, and the state switch
// every stage of the AI goes through.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/path_search.h"

namespace kr {

// The numbers the AnimalAIComponent's ai_state shows.
namespace ai_state {
inline constexpr int idle = 0;
inline constexpr int wander = 1;
inline constexpr int eating = 3;
inline constexpr int raising_head = 4;
inline constexpr int alert = 9;
inline constexpr int seeking_water = 11;
inline constexpr int fleeing = 12;
inline constexpr int escaping = 17;
inline constexpr int hunting = 18;
inline constexpr int helping = 20;
inline constexpr int returning_home = 21;
}  // namespace ai_state

// A ranged attack a creature chose, kept while it winds up: its AnimalAIComponent's own or an
// AIAttackComponent's values.
struct RangedAttack {
    bool chosen = false;
    int component = 0;  // the chosen AIAttackComponent, 0 for the AnimalAIComponent's own attack
    std::string animation = "attack_ranged";
    std::string entity_file;  // empty: the default spear
    int action_frame = 2;
    int count_min = 1, count_max = 1;
    float offset_x = 0, offset_y = 0;
    bool predict = false;
    int cooldown = 100;  // ticks before the next ranged attack
    bool laser_sight = false;
    int laser_kind = 0;  // 0 red, any other blue
    bool aim_rotation = false;
    float rotation_speed = 3;  // radians a second
    float ok_angle_deg = 10;   // the aim is good within this of the wanted angle
    int state_duration = 45;   // ticks the wind-up waits at most for a good aim
};

struct CreatureAiState {
    bool initialized = false;  // first-tick set-up done
    int state = ai_state::hunting;
    int previous_state = ai_state::hunting;  // the state before the last change
    int state_start = 0;                     // tick of the last change
    int state_end = 0;                       // tick at which the state ends, 0 = no end
    std::vector<PathPoint> path;
    uint64_t path_index = 0;  // next point of path
    int next_search = 0;      // earliest tick of the next path search
    int stuck_ticks = 0;      // ticks spent on the current path point
    float home_x = 0, home_y = 0;
    float goal_x = 0, goal_y = 0;  // prey point while hunting
    bool hunt_enabled = false;
    int prey_slot = -1;
    int next_sense = 0;     // tick of the next creature scan
    int search_misses = 0;  // ticks without a usable path while a prey was once found
    int aggressiveness = 90;
    float last_hp = -1;      // below 0: none seen yet
    int last_attacker = -1;  // slot of the last creature that hurt it
    int jump_tick = -1000;   // tick the last jump started, -1000 none
    int dash_ready = 0;      // no ground dash before this tick
    int dash_until = 0;      // dash contact damage possible before this tick
    int melee_hit_tick = -1;
    int next_melee = 0;
    int ranged_fire_tick = -1;
    int next_ranged = 0;
    float melee_damage = 0;
    RangedAttack ranged;
    int ranged_start = 0;
    float aim_angle = 1e9f;  // radians; above 1e8 not set
    bool dash_hit = false;
    int threat_slot = -1;
    int food_count = 0;
    int next_eat = 0;
    int next_food_scan = 0;
    bool noticed_player = false;
    bool attacked_by_player = false;
    bool found_prey = false;
    int tracked_state = -1;     // state seen by the attack decision
    int state_change_tick = 0;  // tick tracked_state last changed or an attack started
    int jump_prep_tick = -1000;
    int jump_at = -1;  // tick the prepared jump takes off, -1 none
    int home_state = ai_state::hunting;
    int last_item_use = -1000;
    float jump_vx = 0, jump_vy = 0;  // prepared jump velocity, pixels per second
    float jump_time = 0;             // flight time of a dash jump, ticks
    bool jump_is_dash = false;
    int dash_fly_until = -1;  // dash flag shown to the kernels before this tick
    float dash_target_x = 0, dash_target_y = 0;
    std::vector<std::pair<uint64_t, uint8_t>> avoid_marks;  // (path_cell_key, path_block bits) where it got stuck
    std::vector<int> avoid_expiry;                          // expiry tick of each avoid mark

    void clear_path() {
        path.clear();
        path_index = 0;
    }
};

// A change of state keeps the former one and the tick, empties the path and lets the next search run now;
// in every case the state ends `duration` ticks from now, or never for a duration of 0 or less.
void set_ai_state(CreatureAiState& s, int state, int duration, int tick);

}  // namespace kr
