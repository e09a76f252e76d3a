#pragma once
// AreaDamageComponents: the creatures standing in a box (or a circle inside
// it) around an entity take damage at a fixed rate. The effect pass applies a
// twin's; the engine core applies every other entity's near the window once a
// tick.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "entities/entity_state.h"
#include "spells/effect_context.h"

namespace kr {

class EntityRuntime;
struct TwinList;

// What update_area_damage reaches; the engine core owns all of it. Empty services take their defaults.
struct AreaDamageContext {
    EntityRuntime* world = nullptr;
    const int* frame = nullptr;                       // the tick number
    const uint32_t* entity_slots = nullptr;           // GPU entity slots in use
    std::span<EntityState> ents;                      // the host copy of the slots
    const std::vector<int>* slot_entities = nullptr;  // entity id per slot; slot 0 is the player's
    // Uploads bytes [offset, offset + size) of the slot's host record.
    std::function<void(int slot, size_t offset, size_t size)> upload = {};
    // The slot's multiplier of a damage type. Empty: 1.
    std::function<float(const EntityState&, const std::string& type)> damage_multiplier_of = {};
    // Lowers the hit points of a slot whose hit points live on the host. Empty: they stay.
    std::function<void(int slot, double amount)> subtract_slot_hp = {};
    // Blood and leaks: (slot, damage, x, y, dir x, dir y, bleed, count scale, speed scale). Empty: none.
    std::function<void(int, float, float, float, float, float, int, float, float)> bleed_on_damage = {};
    // Plays an audio loop component with two intensities. Empty: silent.
    std::function<void(int component, double intensity, double intensity2)> update_audio_loop = {};
};

// The herd of an area: its last GenomeDataComponent's herd_id as a herd id, -1 without one.
int area_herd(EntityRuntime& world, int entity);

// All AreaDamageComponents of the entity (disabled ones included) for one tick.
void update_area_damage(const AreaDamageContext& ctx, int entity, const EntityRecord& record);

// The engine core's once-a-tick pass: every live entity with an AreaDamageComponent that is not a projectile
// twin and lies within 1024 cells horizontally and 576 vertically of the window centre (cx, cy).
void update_area_damage_of_entities(const AreaDamageContext& ctx, TwinList& twins, double cx, double cy);

// Step 8 of the effect pass: update_area_damage for the twin's entity, over the context's own area context.
void area_damage_step(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

}  // namespace kr
