// The dragon's tick: a worm that flies a fight programme of twenty phases,
// each a movement mode round its only prey, the player (circling with a
// breathing radius, straight at it, circling while it fires, holding below
// it, rising far above it), wandering round the last prey point without one;
// it unrolls from its spawn to its full length, bites and eats.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "behaviours/ai_readers.h"
#include "behaviours/worm_parts.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

// One step of the fight: the movement mode that aim_dragon and dragon_volley act on, and how many
// ticks it lasts.
struct DragonPhase {
    int mode;
    int ticks;
};

// Mode 1 has no branch of its own in aim_dragon, so its goal stays the prey's own position. One
// round of the table takes 1730 ticks, and after the last entry the phase wraps to index 0.
constexpr DragonPhase kPhases[] = {{0, 120}, {1, 120}, {0, 120}, {0, 30}, {2, 30},  {0, 30},  {0, 120},
                                   {0, 30},  {3, 20},  {1, 30},  {1, 120}, {1, 30}, {2, 30},  {1, 30},
                                   {1, 120}, {1, 30},  {2, 30},  {4, 30},  {4, 300}, {5, 360}};
constexpr int kPhaseCount = int(std::size(kPhases));

constexpr int kLogEvery = 60;
constexpr int kBiteGap = 30;
// A spacing of 0 would reach the default part_distance of 10 after 60 ticks.
constexpr float kUnrollPerTick = 1.0f / 6.0f;
constexpr float kCircleRadius = 100;
constexpr float kBelowPrey = 200, kAbovePrey = 1024;

// The player has to be alive in the world and not flagged freed in its slot 0 record. A player
// whose ex8.y equals the dragon's is not prey either.
bool player_is_prey(WormContext& c, const WormTurn& t) {
    EntityRuntime& world = c.slots.world;
    const EntityState& player = c.slots.ents[0];
    return world.player != 0 && world.is_alive(world.player) && !(player.st.w & ent_flag::freed) &&
           player.ex8.y != t.e.ex8.y;
}

// A target is kept until something clears it, so this does nothing while one is set. Without one,
// the timer limits both the hunt check and the picking of a new wander point, by default to once
// in 30 ticks. During a hunt pause the dragon still gets wander points.
void choose_prey(WormContext& c, WormTurn& t) {
    WormState& s = t.s;
    if (s.target != 0 || c.tick < s.next_hunt_check) return;
    s.next_hunt_check = c.tick + int(limb_param(t.ai, "new_hunt_target_check_every", 30));
    if (c.tick >= s.hunt_pause_until && player_is_prey(c, t))
        s.target = c.slots.world.player;
    else
        pick_wander_point(c, s, s.hunt_x, s.hunt_y, limb_param(t.ai, "random_target_box_radius", 512));
}

// The goal by the mode round the prey, the wander point without one; true while hunting.
bool aim_dragon(WormContext& c, WormTurn& t, int mode) {
    WormState& s = t.s;
    const int prey = s.target != 0 ? worm_prey_slot(c, s.target) : -1;
    if (prey < 0) {
        s.goal_x = s.wander_x;
        s.goal_y = s.wander_y;
        return false;
    }
    const float x = c.slots.ents[size_t(prey)].a.x, y = c.slots.ents[size_t(prey)].a.y;
    // Remembered so that choose_prey can centre later wander points on where the prey last was.
    s.hunt_x = x;
    s.hunt_y = y;
    const double time = c.tick / 60.0;
    float gx = x, gy = y;
    if (mode == 0) {
        // The radius swings between -100 and 100, and a negative one puts the goal on the opposite
        // side of the prey. At tick 180 the time is 3, r is about 99.7 and the goal is about 14
        // left of the prey and 99 above it.
        const double r = kCircleRadius * std::sin(time / 2);
        gx = float(x - r * std::sin(time));
        gy = float(y + r * std::cos(time));
    } else if (mode == 2 || mode == 3) {
        gx = float(x - kCircleRadius * std::sin(time));
        gy = float(y + kCircleRadius * std::cos(time));
    } else if (mode == 4) {
        gy = y + kBelowPrey;
    } else if (mode == 5) {
        gy = y - kAbovePrey;
        EntityRuntime& world = c.slots.world;
        if (s.in_ground && world.callbacks.screenshake)
            world.screenshake(limb_param(t.worm, "jump_cam_shake", 20), t.head_x, t.head_y);
    }
    s.goal_x = gx;
    s.goal_y = gy;
    worm_hunt_burst(c, t, limb_param(t.ai, "speed_hunt", 3));
    return true;
}

void fly(WormContext& c, WormTurn& t, bool hunting) {
    WormState& s = t.s;
    s.fall_speed -= s.fall_speed / 60;
    const WormPoint d = worm_unit(s.goal_x - t.head_x, s.goal_y - t.head_y);
    const float rate =
        float(limb_param(t.ai, hunting ? "direction_adjust_speed_hunt" : "direction_adjust_speed", 1)) * 0.5f;
    s.dir_x += (d.x - s.dir_x) * rate;
    s.dir_y += (d.y - s.dir_y) * rate;
    s.speed += (float(limb_param(t.ai, "speed", 1)) - s.speed) * float(limb_param(t.ai, "acceleration", 3)) / 60;
    t.vx = s.dir_x * s.speed;
    t.vy = s.dir_y * s.speed;
    move_worm_head(c, t);
}

}  // namespace

void run_dragon_turn(WormContext& c, WormTurn& t) {
    WormState& s = t.s;
    // The new end counts from the current tick, so a late change does not skip phases to catch up.
    if (c.tick >= s.phase_end) {
        s.phase = (s.phase + 1) % kPhaseCount;
        s.phase_end = c.tick + kPhases[s.phase].ticks;
    }
    const int mode = kPhases[s.phase].mode;
    if (c.script_log && c.tick % kLogEvery == 0)
        std::printf("frame %d: dragon %d phase %d mode %d target %d at (%.0f, %.0f) speed %.2f%c", c.tick, t.entity,
                    s.phase, mode, s.target, double(t.head_x), double(t.head_y), double(s.speed), '\n');
    // Lost prey has to go first, because choose_prey returns early while a target is set. The goal
    // is then set while fly's argument is evaluated, before the head steers by it.
    drop_lost_prey(c, t);
    choose_prey(c, t);
    fly(c, t, aim_dragon(c, t, mode));
    // Only a bite that worm_bite reports as done starts the gap of 30 ticks; otherwise it is tried
    // again on the next tick.
    if (c.tick >= s.next_bite &&
        worm_bite(c, t, limb_param(t.worm, "bite_damage", 2), limb_param(t.worm, "target_kill_radius", 1), false))
        s.next_bite = c.tick + kBiteGap;
    s.spacing = std::min(s.spacing + kUnrollPerTick, float(limb_param(t.worm, "part_distance", 10)));
    t.grounded = probe_worm_ground(c, t.new_x, t.new_y + float(limb_param(t.worm, "ground_check_offset", 0)),
                                   t.ground_material);
    drag_worm_body(t, t.vx != 0 || t.vy != 0 ? std::atan2(t.vy, t.vx) : 0.0f, s.spacing, 0);
    worm_ground_change(c, t, limb_param(t.worm, "jump_cam_shake", 20), std::numeric_limits<double>::infinity());
    dragon_volley(c, t, mode);
    write_worm_records(c, t, false);
    eat_at_worm_head(c, t, true);
}

}  // namespace kr
