#pragma once
// The tick's deaths: props that explode on damage, creatures the kernels
// marked dead, the explosions the rigid-body contacts queued, and dying props
// with their death scripts, death explosions and the materials they spill.
// Each death is handled once per slot (the slot's kill marks).
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "entities/field_readers.h"
#include "entities/gpu_slots.h"
#include "physics/collision_explosion.h"
#include "spells/frame/gpu_event_state.h"

namespace kr {

class MaterialTable;
class StatusEffects;
struct ParticleLaunch;

struct DeathState {
    struct PropWatch {
        int entity = 0;
        float hp = -1;
        bool explodes = false;  // its damage made it explode at its death
    };
    std::vector<PropWatch> props = std::vector<PropWatch>(kEntitySlots);
};

struct DeathLogs {
    bool scripts = false;    // KR_SCRIPTLOG
    bool props = false;      // KR_PROPLOG
    bool leaks = false;      // KR_LEAKLOG
    bool automated = false;  // the run's own lines of automated runs
};

// What a death reaches beyond the slots; an empty member gives the default named.
struct DeathServices {
    // A dying creature slot: its sounds, drops, scripts and remains. Empty: nothing more happens.
    std::function<void(int slot)> handle_entity_death = {};
    // A one-tick exploding projectile of the fields at the point by the shooter. Empty: no projectile kinds, and
    // the blast is made by the four below.
    std::function<void(const FieldMap& fields, double x, double y, int shooter)> spawn_component_projectile = {};
    std::function<void(double x, double y, double radius)> explosion_animation = {};
    std::function<void(double x, double y, double radius, double damage, double knockback)>
        explosion_damage_in_radius = {};
    std::function<void(double x, double y, double radius, double durability)> dig_explosion = {};
    std::function<void(double x, double y, double radius, const std::string& material, double amount)>
        splash_material = {};
    // A material particle. Empty: none.
    std::function<void(const ParticleLaunch& launch)> push_particle = {};
};

struct DeathContext {
    GpuSlots& slots;          // the host copy of last frame's records, marks, entities, the world and the tick
    int& damage_source_word;  // attacker slot + 1 that damage_slot stamps while a prop's death is handled
    DeathState& state;
    std::mt19937& rng;
    std::vector<CollisionExplosion>* collision_explosions = nullptr;  // fired here, then emptied; null: none
    std::span<const ExplosionRecord> recent_explosions = {};          // the GPU's explosions of the last ticks
    const MaterialTable* materials = nullptr;                         // null: no spills
    StatusEffects* statuses = nullptr;                                // spilled materials' stains; null: none
    std::map<std::string, double>* run_stats = nullptr;  // the Lua host's numbers ("enemies_killed"); null: none
    DeathServices services = {};
    DeathLogs logs = {};
};

// The slot's prop explodes when it dies (its watch follows the entity from now on).
void mark_prop_explodes(DeathState& state, int slot, int entity);

void run_deaths(DeathContext& c);

}  // namespace kr
