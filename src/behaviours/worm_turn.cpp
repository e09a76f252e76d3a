// An ordinary worm's tick: its prey or wander point, the goal the repellers
// and attractors leave it, the give-up test, the ground under its segments,
// the steering that is sharp in the ground and loose in the air under
// gravity, the move, the bite, the chain, breaking the ground, its records
// and its meal.
#include <cmath>
#include <cstdio>

#include "behaviours/ai_readers.h"
#include "behaviours/worm_parts.h"

namespace kr {

namespace {

constexpr int kWormLogEvery = 60;
constexpr int kBiteGap = 30;  // ticks from a bite to the next

void probe_segments(const WormContext& c, WormTurn& t) {
    const float offset = float(limb_param(t.worm, "ground_check_offset", 0));
    for (size_t i = 0; i < size_t(t.count); ++i) {
        int material = 0;
        if (!probe_worm_ground(c, t.s.part_x[i], t.s.part_y[i] + offset, material)) continue;
        t.grounded_mask |= 1u << (i % 32);
        if (i == 0) {
            t.grounded = true;
            t.ground_material = material;
        }
    }
}

void steer(WormTurn& t) {
    WormState& s = t.s;
    const WormPoint d = worm_unit(s.goal_x - t.head_x, s.goal_y - t.head_y);
    if (t.grounded) {
        s.fall_speed -= s.fall_speed * float(limb_param(t.worm, "ground_decceleration", 3)) / 60;
        s.dir_x += (d.x - s.dir_x) * 0.5f * s.turn_rate;
        s.dir_y += (d.y - s.dir_y) * 0.5f * s.turn_rate;
    } else {
        s.fall_speed += float(limb_param(t.worm, "gravity", 3)) / 60;
        s.dir_x += (d.x - s.dir_x) * 0.25f * s.turn_rate;
        s.dir_y += (d.y - s.dir_y) * 0.25f * s.turn_rate;
    }
    s.speed += (s.target_speed - s.speed) * float(limb_param(t.worm, "acceleration", 3)) / 60;
    t.vx = s.dir_x * s.speed;
    t.vy = s.fall_speed + s.dir_y * s.speed;
}

// Along the move; at rest, from segment 1 to the head.
float head_angle(const WormTurn& t) {
    if (t.vx != 0 || t.vy != 0) return std::atan2(t.vy, t.vx);
    if (t.count < 2) return 0;
    return std::atan2(t.s.part_y[0] - t.s.part_y[1], t.s.part_x[0] - t.s.part_x[1]);
}

}  // namespace

void run_worm_turn(WormContext& c, WormTurn& t, const WormAttractors& a) {
    WormState& s = t.s;
    drop_lost_prey(c, t);
    search_worm_prey(c, t);
    aim_worm(c, t, a);
    if (c.log && c.tick % kWormLogEvery == 0)
        std::printf("frame %d: worm %d at (%.0f, %.0f) target (%.0f, %.0f) hunting %d repellers %zu attractors %zu%c",
                    c.tick, t.entity, double(t.head_x), double(t.head_y), double(s.goal_x), double(s.goal_y), s.target,
                    a.repellers.size(), a.attractors.size(), '\n');
    give_up_worm_hunt(c, t);
    probe_segments(c, t);
    steer(t);
    move_worm_head(c, t);
    if (c.tick >= s.next_bite &&
        worm_bite(c, t, limb_param(t.worm, "bite_damage", 1), limb_param(t.worm, "target_kill_radius", 1), true)) {
        s.next_bite = c.tick + kBiteGap;
        if (c.fire_events) c.fire_events(t.entity, t.root, "attack_bite");
    }
    drag_worm_body(t, head_angle(t), float(limb_param(t.worm, "part_distance", 10)),
                   float(limb_param(t.worm, "tail_gravity", 30)) / 60);
    worm_ground_change(c, t, limb_param(t.worm, "jump_cam_shake", 4), limb_param(t.worm, "jump_cam_shake_distance", 256));
    write_worm_records(c, t, c.log);
    eat_at_worm_head(c, t, false);
}

}  // namespace kr
