#pragma once
// Component changes mirrored into the GPU entity records: the entity world's
// value-change and enabled-state hooks, and the resolver of a creature's
// ranged attack. Changes go into the host copy where the record keeps them and
// are queued for upload, exactly the bytes changed.
#include <map>
#include <string>

#include "entities/gpu_slots.h"

namespace kr {

// Shot rows of ranged attacks by projectile entity file, one per file for the run.
using RangedShotCache = std::map<std::string, RangedShot>;

// The value-change hook: copies a changed (component, field) pair of the entity into its GPU record.
void sync_component_value_to_gpu(GpuSlots& s, int entity, const std::string& component, const std::string& field);

// The enabled-state hook of hovering items: an item whose SimplePhysicsComponent is switched on stops hovering.
void sync_simple_physics_to_gpu(GpuSlots& s, int entity);

// The enabled-state hook of sprites: a creature or prop without an enabled SpriteComponent is hidden.
// Installed after sync_simple_physics_to_gpu, whose hook the installed one calls first.
void sync_sprite_visibility_to_gpu(GpuSlots& s, int entity);
// The entity's lights shine while one of its LightComponents is enabled.
void sync_light_visibility(GpuSlots& s, int entity);

// Turns a record's creature projectile index (rg.x) into the projectile's type with its speed and gravity,
// making the file's shot row on the way; an index past the creature projectile list gives -1. The caller
// uploads rg and ex2.
void resolve_ranged_attack(GpuSlots& s, RangedShotCache& cache, EntityState& record);

}  // namespace kr
