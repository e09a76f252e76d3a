#pragma once
// The two directions between a CPU twin and its GPU projectile: the lanes of
// the FProj record that mirror component fields, the state signature of the
// fields without a lane, the copy of a read-back slot into the twin's
// components (GPU to CPU) and the write of one changed field into the slot
// (CPU to GPU), and the spawn of a twin entity for a projectile kind.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/projectile_table.h"
#include "spells/particle_requests.h"
#include "spells/projectile_twin.h"

namespace kr {

class EntityRuntime;
struct ProjectileKind;

// Lane results of fproj_lane_of_field besides the lane itself.
inline constexpr int kTwinLaneNone = -1;     // part of the kind, but no lane: a change retypes
inline constexpr int kTwinLaneIgnored = -2;  // the twins ignore the field

// What the twin operations reach. Null or empty members: no world, no read-back, no uploads.
struct TwinServices {
    EntityRuntime* world = nullptr;
    TwinList* twins = nullptr;
    const FProj* read = nullptr;       // the read-back projectile slots (kProjectileSlots records), one frame old
    const bool* read_ready = nullptr;  // whether a simulation has filled the read-back yet; null: it has
    // Queues bytes for fxState (binding 36) at a byte offset; the GPU gets them with the next submit.
    std::function<void(uint64_t offset, const void* bytes, size_t size)> write_fx_state = {};
    const std::vector<int>* slot_entities = nullptr;  // entity id per GPU entity slot
    const uint32_t* slot_count = nullptr;             // GPU entity slots in use
    // The material of the read-back window cell at world (x, y); 0 outside the window or before the
    // first read-back. Empty: every cell reads 0.
    std::function<int(int x, int y)> window_material = {};
    // The kind registered for a projectile type index; none for an unknown one. Empty: no kinds.
    std::function<const ProjectileKind*(int type)> kind_of_type = {};
    // The cosmetic particles of a twin's jump trail, drawn from the engine's shared generator. Empty or
    // null: no trails.
    std::function<void(const ParticleLaunch& particle)> push_particle = {};
    std::mt19937* rng = nullptr;

    // The read-back record of a slot; none without a read-back or outside the table.
    const FProj* slot(int s) const;
    // Whether the read-back slot still shows the serial.
    bool holds_serial(int s, uint32_t serial) const;
    // Writes one 32-bit lane of a slot.
    void write_lane(int s, uint32_t lane, const void* value) const;
    // ORs bits into the slot's d.z as read back and writes the lane.
    void set_flags(int s, int32_t bits) const;
};

// The lane that mirrors a component field (2, 4, 5, 6, 7, 8, 9, 11, 18 or 19), kTwinLaneNone or kTwinLaneIgnored.
int fproj_lane_of_field(std::string_view component, std::string_view field);

// The entity's state in the fields without a lane; empty without a world or an entity.
std::string twin_signature(EntityRuntime* world, int entity);

// Shooter codes of e.z: 0 none, 1 the player, k >= 2 the entity of GPU entity slot k - 1.
int shooter_entity_of_code(const TwinServices& s, int code);
int shooter_code_of_entity(const TwinServices& s, int entity);

// Copies the read-back record f into the entity's components; twin may be null (a fresh entity).
void sync_twin_from_gpu(const TwinServices& s, int entity, const FProj& f, ProjectileTwin* twin);

// Writes the lane from the component's field into the slot; other lanes write nothing.
void push_twin_field(const TwinServices& s, int slot, int lane, int component);

// The entity world's value-change rule for a twin: true when the entity is a twin (the change is handled).
bool mirror_twin_field_change(const TwinServices& s, int entity, const std::string& component,
                              const std::string& field);

// Spawns the kind's file at (x, y) without the spawn notification and loads its modifier
// entities into it; the entity, 0 when nothing was spawned.
int spawn_kind_entity(EntityRuntime& world, const ProjectileKind& kind, double x, double y);

}  // namespace kr
