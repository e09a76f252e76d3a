// A limb boss's body moves by a steering force towards its goal, capped at
// force_max with the hover's -12 taken out before the cap and given back
// after it, so a boss with nowhere to go and no speed feels no force. Solid
// cells round the body bounce it back axis by axis (unless it is already
// embedded); the window's edge, shrunk by 2 cells, stops it dead.
#include "behaviours/ai_readers.h"
#include "behaviours/limb_boss_parts.h"

namespace kr {

namespace {

constexpr float kHover = 12;
constexpr float kTicksPerSecond = 60;
constexpr float kCellsPerUnit = 10;  // velocities are in world units of 10 cells a second
constexpr float kEdge = 2;

}  // namespace

void move_limb_boss(LimbBossContext& c, LimbBossTurn& t, LimbVec goal) {
    LimbBossState& s = t.s;
    const LimbVec body{t.e.a.x, t.e.a.y};
    LimbVec d = limb_sub(goal, body);
    d = limb_length(d) > 1 ? limb_unit(d) : LimbVec{};
    const float f = float(limb_param(t.physics, "force_coeff", 30));
    const float b = float(limb_param(t.physics, "force_balancing_coeff", 1.5));
    const float most = float(limb_param(t.physics, "force_max", 100));
    LimbVec force{d.x * f - s.v.x * b, d.y * f - kHover - s.v.y * b};
    if (limb_length(force) > most) force = limb_scale(limb_unit(force), most);
    force.y += kHover;
    s.v = limb_add(s.v, limb_scale(force, 1 / kTicksPerSecond));

    LimbVec next = limb_add(body, limb_scale(s.v, kCellsPerUnit / kTicksPerSecond));
    const float radius = float(limb_param(t.shape, "radius_x", 19));
    const float restitution = float(limb_param(t.shape, "restitution", 0.3));
    const bool embedded = t.shape && solid_ring_probe(c.view, body.x, body.y, radius);
    if (!embedded) {
        if (solid_ring_probe(c.view, next.x, body.y, radius)) {
            next.x = body.x;
            s.v.x = -s.v.x * restitution;
        }
        if (solid_ring_probe(c.view, next.x, next.y, radius)) {
            next.y = body.y;
            s.v.y = -s.v.y * restitution;
        }
    }
    const float x0 = float(c.view_x), y0 = float(c.view_y);
    if (next.x < x0 + kEdge || next.y < y0 + kEdge || next.x >= x0 + kLimbWindowWidth - kEdge ||
        next.y >= y0 + kLimbWindowHeight - kEdge) {
        next = body;
        s.v = {};
    }
    t.pos = next;
}

}  // namespace kr
