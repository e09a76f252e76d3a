/*
 * Turns one script call into a run of particle requests. Both creating functions fill a single
 * request with what the particles share, then loop, setting the velocity (and for cosmetic ones
 * the lifetime) anew before each append. The random values come from the shared generator, so a
 * change in the number or order of draws shifts what its later users get.
 */
#include "spells/game_particles.h"

#include <algorithm>
#include <cmath>

#include "data/material_table.h"
#include "lua/random_unit.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

constexpr float kGameParticleLifetime = 600;              // ticks
// Divided by 60 x 60, since a per-second-squared value covers 60 ticks twice.
constexpr float kGameParticleGravity = 100.0f / 3600.0f;  // per tick squared
constexpr uint32_t kUnknownMaterialColour = 0xFFFFFF;

int material_index_of(const MaterialTable* materials, const std::string& name) {
    const MaterialDef* m = materials ? materials->find(name) : nullptr;
    return m ? m->index : -1;
}

// The velocity of one particle per tick: with randomize, a fresh spread over [-|v|, |v|] on each axis.
void particle_velocity(const ParticleTargets& t, double vx, double vy, bool randomize, ParticleRequest& r) {
    if (randomize && t.rng) {
        // With vx 30 and a draw of 0.25 this gives 30 x (0.5 - 1) = -15, stored below as -0.25 per
        // tick.
        vx = std::fabs(vx) * (2 * random_unit(*t.rng) - 1);
        vy = std::fabs(vy) * (2 * random_unit(*t.rng) - 1);
    }
    r.vx = float(vx / 60);
    r.vy = float(vy / 60);
}

}  // namespace

uint32_t material_colour_of_index(const MaterialTable* materials, int index) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!materials || index < 0 || size_t(index) >= materials->size()) return kUnknownMaterialColour;
    const MaterialDef& m = materials->materials[size_t(index)];
    // A graphics colour of 0 counts as not set.
    return (m.graphics_color != 0 ? m.graphics_color : m.wang_color) & kParticleColourMask;
}

void game_create_particle(const ParticleTargets& t, const std::string& material, double x, double y, int count,
                          double vx, double vy, bool flag_a, bool, bool randomize) {
    const int index = material_index_of(t.materials, material);
    // An unknown material makes no particles here, unlike in the cosmetic function.
    if (index < 0 || count <= 0) return;
    ParticleRequest r;
    r.x = float(x);
    r.y = float(y);
    r.lifetime = kGameParticleLifetime;
    r.gravity = kGameParticleGravity;
    r.colour = material_colour_of_index(t.materials, index) | kParticleNotEmittedBit;
    r.kind = flag_a ? particle_kind::visual : particle_kind::material;
    r.material = index;
    for (int i = 0; i < std::min(count, kGameParticlesPerCall); ++i) {
        particle_velocity(t, vx, vy, randomize, r);
        append_particle_request(t.list, r);
    }
}

void game_create_cosmetic_particle(const ParticleTargets& t, const std::string& material, double x, double y, int count,
                                   double vx, double vy, uint32_t colour, double lifetime_min, double lifetime_max,
                                   bool flag_a, bool flag_b, bool randomize, double, double gravity) {
    const int index = material_index_of(t.materials, material);
    // With an unknown material as well, the index is -1 and the colour becomes white.
    if (colour == 0) colour = material_colour_of_index(t.materials, index);
    if (count <= 0) return;
    ParticleRequest r;
    r.x = float(x);
    r.y = float(y);
    r.gravity = float(gravity / 3600);
    r.colour = (colour & kParticleColourMask) | kParticleNotEmittedBit;
    r.kind = particle_kind::cosmetic;
    // Raises the -1 of an unknown material to 0, so the request never carries a negative index.
    r.material = std::max(index, 0);
    r.flags = (flag_a ? 0u : particle_flag::not_forced) | (flag_b ? 0u : particle_flag::no_cell_collision);
    for (int i = 0; i < std::min(count, kGameParticlesPerCall); ++i) {
        particle_velocity(t, vx, vy, randomize, r);
        const double u = t.rng ? random_unit(*t.rng) : 0.0;
        // Bounds of 1 and 3 seconds with a draw of 0.5 give 120 ticks; without a generator the
        // lower bound is used.
        r.lifetime = float((u * (lifetime_max - lifetime_min) + lifetime_min) * 60);
        append_particle_request(t.list, r);
    }
}

}  // namespace kr
