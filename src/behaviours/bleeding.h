#pragma once
// Bleeding, leaking and gore: the world's gore of the frame, what a hit on an
// entity bleeds or leaks (its bleed profile, also the kernels' per-slot
// record), the blood particles of one hit, and a liquid-filled body starting
// to leak where it was hit.
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <span>
#include <string>

#include "entities/field_readers.h"
#include "gpu/hit_liquid.h"
#include "spells/frame/hit_liquid_policies.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
struct GpuSlots;
struct ParticleRequests;
struct ProjectileKind;
struct EntityState;
struct FProj;

// The gore of the frame, refreshed by update_gore_state.
struct GoreState {
    float gore = 1;               // the multiplier in force
    int last_sighting = -1000;    // frame of the last GLOBAL_GORE seen
    float stored = 1;             // the doubled gore of that sighting
    std::set<int> frozen;         // entities under FROZEN, or carrying it
    int32_t gore_word = 1;        // the gore truncated: word 0 of the hit-liquid policies
    int32_t in_force = 0;         // 1 while a GLOBAL_GORE counts: word 1
};

// What the bleeding reaches; the engine core binds each member to its live state.
struct BleedTarget {
    GpuSlots& slots;
    const MaterialTable& materials;
    GoreState& gore;
    std::mt19937& rng;  // the engine's shared generator
    std::function<ParticleRequests*()> particles = {};  // the mapped request list; null: none
    std::function<void(int32_t& x, int32_t& y)> window = {};  // the cell window's origin; empty: (0, 0)
};

// Gore from the world-state entity, doubled by every GLOBAL_GORE (kept for one frame after the last), and
// the FROZEN set. Without an entity world the gore is 1 and nothing is frozen.
void update_gore_state(GoreState& gore, EntityRuntime* world);

// The material a field names: its index + 1 and its 24-bit colour (graphics colour, else wang colour);
// 0 with the colour untouched when the text is empty or names no material.
uint32_t material_of_field(const MaterialTable& materials, const FieldMap& fields, const std::string& field,
                           const std::string& default_text, uint32_t& colour);

// The profile of an entity of the world; the start profile for a gone or dead one.
BleedProfile read_bleed_profile(const MaterialTable& materials, const GoreState& gore, EntityRuntime& world,
                                int entity);

// The frame's hit-liquid policies: the gore refreshed, then each slot's profile read when the frame's
// policies are written (slot 0: the player, the others their entity).
HitLiquidFrame hit_liquid_frame(const MaterialTable& materials, GoreState& gore, EntityRuntime* world,
                                std::span<const int> slot_entities);

// One hit on a slot: a leak of a liquid-filled body, then blood particles sprayed along the direction.
void bleed_on_damage(const BleedTarget& t, int slot, float damage, float x, float y, float dir_x, float dir_y,
                     int bleed, float count_scale, float speed_scale);

// A projectile's hit by one damage type, the damage already multiplied by the victim's multiplier.
void bleed_for_projectile_damage(const BleedTarget& t, int slot, const EntityState& victim, const FProj& projectile,
                                 const ProjectileKind& kind, float damage);

}  // namespace kr
