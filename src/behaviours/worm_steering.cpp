// Where a worm's head goes this tick: the goal from its prey or wander point,
// pushed out of the repellers' circles and taken over by the nearest
// attractor, the hunting burst of speed, and the move that the window's edge
// stops.
#include <algorithm>
#include <cmath>

#include "behaviours/ai_readers.h"
#include "behaviours/worm_parts.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr uint32_t kBurstDraw = 21;
// The upward share of the unit heading; 0.85 is about 58 degrees above the horizontal.
constexpr float kSteepUp = 0.85f;
constexpr float kBand = 2;  // cells the head keeps inside the window's edge
constexpr float kNoAttractor = 3.4e38f;

float distance2(float ax, float ay, float bx, float by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); }

void push_out_of_repellers(WormContext& c, WormTurn& t, const std::vector<WormRepeller>& repellers) {
    WormState& s = t.s;
    int moved = 0;
    for (const WormRepeller& r : repellers) {
        const float r2 = r.radius * r.radius;
        // A repeller acts when either the head or the goal is inside its circle. The goal tested
        // is the one earlier repellers may already have moved, so their order matters.
        if (distance2(t.head_x, t.head_y, r.x, r.y) >= r2 && distance2(s.goal_x, s.goal_y, r.x, r.y) >= r2) continue;
        const WormPoint n = worm_unit(t.head_x - r.x, t.head_y - r.y);
        // The goal goes to the circle's edge on the head's side: for a repeller at (0, 0) with
        // radius 50 and the head at (30, 0), it becomes (50, 0).
        s.goal_x = r.x + n.x * r.radius;
        s.goal_y = r.y + n.y * r.radius;
        ++moved;
    }
    // One repeller leaves a usable goal on its edge. After two or more the worm drops its prey and
    // takes a new wander point, and the search is due again next tick; this tick still steers at
    // the last edge point.
    if (moved <= 1) return;
    s.next_hunt_check = c.tick;
    pick_wander_point(c, s, t.head_x, t.head_y, limb_param(t.ai, "random_target_box_radius", 512));
}

void follow_nearest_attractor(const WormContext& c, WormTurn& t, const std::vector<WormPoint>& attractors) {
    WormState& s = t.s;
    float best = kNoAttractor;
    const WormPoint* nearest = nullptr;
    for (const WormPoint& a : attractors) {
        const float d2 = distance2(t.head_x, t.head_y, a.x, a.y);
        // An attractor within one pixel of the head is passed over, so a worm that has arrived is
        // not held there.
        if (d2 > 1 && d2 < best) {
            best = d2;
            nearest = &a;
        }
    }
    if (!nearest) return;
    s.goal_x = nearest->x;
    s.goal_y = nearest->y;
    // The divisor swings between 45 and 55, shifted by the entity id so that worms do not pulse
    // together. At distance 500 and a divisor of 50 the target speed is 10, capped by max_speed.
    const double pace = 50 + 5 * std::sin(0.5 * t.entity + c.tick / 60.0);
    s.target_speed = float(std::min(limb_param(t.worm, "max_speed", 25), std::sqrt(double(best)) / pace));
    s.target = 0;
}

}  // namespace

WormPoint worm_unit(float x, float y) {
    const float length = std::hypot(x, y);
    return length > 0 ? WormPoint{x / length, y / length} : WormPoint{};
}

void worm_hunt_burst(WormContext& c, WormTurn& t, double speed_hunt) {
    // Drawn before the heading is looked at, so the shared generator advances by the same amount
    // whichever way the worm points.
    const bool drawn = c.rng() % kBurstDraw == 1;
    const float length = std::hypot(t.s.dir_x, t.s.dir_y);
    if (drawn && length > 0 && -t.s.dir_y / length > kSteepUp) t.s.speed = float(speed_hunt);
}

void aim_worm(WormContext& c, WormTurn& t, const WormAttractors& a) {
    WormState& s = t.s;
    const int prey = s.target != 0 ? worm_prey_slot(c, s.target) : -1;
    if (prey >= 0) {
        s.goal_x = c.slots.ents[size_t(prey)].a.x;
        s.goal_y = c.slots.ents[size_t(prey)].a.y;
        s.turn_rate = float(limb_param(t.ai, "direction_adjust_speed_hunt", 1));
    } else {
        s.goal_x = s.wander_x;
        s.goal_y = s.wander_y;
        s.turn_rate = float(limb_param(t.ai, "direction_adjust_speed", 1));
    }
    // Set afresh each tick because an attractor may have overwritten it on the last one.
    s.target_speed = float(limb_param(t.ai, "speed", 1));
    if (prey >= 0) worm_hunt_burst(c, t, limb_param(t.ai, "speed_hunt", 3));
    // Attractors come after repellers so that the nearest one has the last word on goal and speed,
    // even inside a repeller's circle.
    push_out_of_repellers(c, t, a.repellers);
    follow_nearest_attractor(c, t, a.attractors);
}

void move_worm_head(WormContext& c, WormTurn& t) {
    const float x = t.head_x + t.vx, y = t.head_y + t.vy;
    const float x0 = float(c.view_x) + kBand, y0 = float(c.view_y) + kBand;
    const float x1 = float(c.view_x + kWormWindowWidth) - kBand, y1 = float(c.view_y + kWormWindowHeight) - kBand;
    // With the view at (0, 0) the head may stand at x from 2 to just under 1022 and y from 2 to
    // just under 574. A refused move keeps the old position and the heading, and speed builds up
    // again from zero.
    if (x < x0 || y < y0 || x >= x1 || y >= y1) {
        t.s.fall_speed = 0;
        t.s.speed = 0;
        t.new_x = t.head_x;
        t.new_y = t.head_y;
        return;
    }
    t.new_x = x;
    t.new_y = y;
}

}  // namespace kr
