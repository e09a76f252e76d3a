#pragma once
// The engine API's particles (GameCreateParticle, GameCreateCosmeticParticle)
// as requests in the frame's partReq list.
#include <cstdint>
#include <random>
#include <string>

#include "spells/particle_request.h"

namespace kr {

class MaterialTable;

// What the two functions reach; a null list drops every request, a null
// table knows no material.
struct ParticleTargets {
    ParticleRequests* list = nullptr;
    const MaterialTable* materials = nullptr;
    std::mt19937* rng = nullptr;  // the engine's shared generator
};

// The most requests one call tries to write.
inline constexpr int kGameParticlesPerCall = 4096;

// The material's graphics colour, else its wang colour, 0xRRGGBB; 0xFFFFFF
// for an index the table lacks.
uint32_t material_colour_of_index(const MaterialTable* materials, int index);

// min(count, 4096) material (flag_a: visual) particles of a known material;
// randomize spreads the velocity over [-|v|, |v|]. flag_b is not used.
void game_create_particle(const ParticleTargets& t, const std::string& material, double x, double y, int count,
                          double vx, double vy, bool flag_a, bool flag_b, bool randomize);

// min(count, 4096) cosmetic particles; colour 0 takes the material's, a
// lifetime drawn between the two bounds in seconds, gravity in cells per
// second squared. flag_a clear marks them not forced, flag_b clear not colliding.
void game_create_cosmetic_particle(const ParticleTargets& t, const std::string& material, double x, double y, int count,
                                   double vx, double vy, uint32_t colour, double lifetime_min, double lifetime_max,
                                   bool flag_a, bool flag_b, bool randomize, double ignored, double gravity);

}  // namespace kr
