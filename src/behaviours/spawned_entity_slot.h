#pragma once
// The set-up of an entity that has just spawned in the entity world: its GPU
// slot (its file spawned into the GPU entity table and everything new
// uploaded), with projectiles deferred to a fixed point of the frame.
#include <functional>
#include <set>
#include <vector>

#include "behaviours/entity_slot_uploads.h"

namespace kr {

class GunRuntime;

struct SpawnedSlotHooks {
    // Gets the new record before it is uploaded (a creature's ranged attack). Empty: none.
    std::function<void(EntityState&)> creature_record = {};
    // Makes the rigid bodies of the new slot. Empty: none.
    std::function<void(int slot)> make_rigid = {};
};

// Nothing for an entity that is gone, was made as a child element of its
// parent's file, or whose file spawns nothing; a spawn the table refuses for
// capacity prints "entity capacity exceeded, <file> not shown" on standard
// error and leaves the entity without a slot.
void give_spawned_entity_gpu_slot(GpuSlots& s, EntityUploads& u, const SpawnedSlotHooks& hooks, int entity);

// What the set-up of spawned entities keeps between calls; the engine core owns it.
struct SpawnSetUpState {
    // Runs first for every spawned entity unless suppressed (the start of its sounds). Empty: none.
    std::function<void(int entity)> preceding_hook = {};
    bool suppress_preceding = false;
    bool rerun = false;                  // set while the deferred set-ups run again
    std::set<int> deferred_projectiles;  // projectiles whose set-up waits for the rerun
    std::vector<int> flare_queue;        // entities with an additive one-shot sprite, for the tick's flares
    GunRuntime* gun = nullptr;           // the player's gun runtime, for the spell cards' sprites; null: none
};

// The engine's on_entity_spawned hook: the preceding hook, the KR_KILLTRACE
// line, then either the deferral of a slotless projectile (outside a rerun)
// or the flare queue (an entity with an additive one-shot sprite joins it
// once), the sprites adapted to its spawn scripts and the entity's GPU slot.
// An entity that holds a slot already (a start entity, whose record the table
// made before the entity world ran its scripts) keeps it when the adaptation
// added nothing, and otherwise trades it for a new one.
void set_up_spawned_entity(SpawnSetUpState& st, GpuSlots& s, EntityUploads& u, const SpawnedSlotHooks& hooks,
                           int entity);

// Takes and clears the deferred set and, with the rerun and suppress flags
// set, calls the world's on_entity_spawned hook again for every entity of it
// that is alive and still has no GPU slot; the flags are put back afterwards.
void rerun_deferred_set_ups(SpawnSetUpState& st, EntityRuntime& world);

}  // namespace kr
