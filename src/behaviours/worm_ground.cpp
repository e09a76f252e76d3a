// A worm's head breaking into the ground or out of it: the screen shakes near
// the player and a spray of the ground's material flies from the head.
#include <cmath>

#include "behaviours/worm_parts.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "gpu/ctrl_record.h"
#include "lua/random_unit.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

constexpr int kSprayParticles = 20;
constexpr double kSprayReach2 = 128.0 * 128.0;  // squared distance of the player within which the spray flies
constexpr float kSprayGravity = 1.0f / 36.0f;

}  // namespace

void spray_worm_particles(WormContext& c, const WormTurn& t, int material, bool entering) {
    // A head at rest has no direction to spray along, so straight up is taken; y grows downwards.
    const WormPoint u = t.vx == 0 && t.vy == 0 ? WormPoint{0, -1} : worm_unit(t.vx, t.vy);
    const MaterialDef& m = c.materials.materials[size_t(material)];
    const uint32_t colour = (m.graphics_color != 0 ? m.graphics_color : m.wang_color) & kParticleColourMask;
    // Entering throws the spray back against the move, out of the hole; leaving throws it along
    // the move.
    const double sign = entering ? -1 : 1;
    for (int i = 0; i < kSprayParticles; ++i) {
        // Each particle takes three draws from the shared generator, in the order angle, speed,
        // lifetime. Separate statements fix that order. A draw of 0.5 gives angle 0 and a speed of
        // 20.
        const double a = random_unit(c.rng) * 0.5 - 0.25;
        const double s = (random_unit(c.rng) * 20 + 10) * sign;
        const float lifetime = float(40 + random_unit(c.rng) * 30);
        // The direction is turned by the angle a, and dividing by 60 turns the speed into pixels a
        // tick: 20 becomes about 0.33.
        push_particle_request(c.particles, ParticleLaunch{.x = t.new_x,
                                                          .y = t.new_y,
                                                          .vx = (u.x * std::cos(a) - u.y * std::sin(a)) * s / 60,
                                                          .vy = (u.y * std::cos(a) + u.x * std::sin(a)) * s / 60,
                                                          .lifetime = lifetime,
                                                          .gravity = kSprayGravity,
                                                          .colour = colour,
                                                          .kind = particle_kind::emitted,
                                                          .material = material,
                                                          .alpha = 255});
    }
}

void worm_ground_change(WormContext& c, WormTurn& t, double shake, double shake_distance) {
    WormState& s = t.s;
    // Acts only on the tick the state flips; in_ground still holds the last tick's value here, so
    // it must be updated after this test.
    if (t.grounded != s.in_ground) {
        const double dx = double(t.new_x) - c.slots.ctrl[kCtrlPlayerX];
        const double dy = double(t.new_y) - c.slots.ctrl[kCtrlPlayerY];
        const double d2 = dx * dx + dy * dy;
        EntityRuntime& world = c.slots.world;
        if (d2 < shake_distance * shake_distance && world.callbacks.screenshake)
            world.screenshake(shake, t.new_x, t.new_y);
        // On leaving, this tick's probe found no solid under the head, so the material remembered
        // from the last grounded tick is sprayed instead.
        const int material = t.grounded ? t.ground_material : s.ground_material;
        // Material 0 is the empty cell and sprays nothing. The size test guards the unchecked
        // table index in spray_worm_particles.
        if (d2 < kSprayReach2 && material > 0 && size_t(material) < c.materials.materials.size())
            spray_worm_particles(c, t, material, t.grounded);
        s.in_ground = t.grounded;
    }
    // Refreshed on each grounded tick, not just on entry, so the spray on leaving shows the ground
    // the head was last in.
    if (t.grounded) s.ground_material = t.ground_material;
}

}  // namespace kr
