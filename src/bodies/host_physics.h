#pragma once
// The host physics step of a tick: the joint motors the scripts drive, one
// step of the CPU physics over the read-back window, the pose history, the
// poses into the GPU body records, sleeping bodies back into cells, and the
// test hooks on creatures, props and impacts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "physics/body_cells.h"

namespace kr {

class EntityRuntime;
class GpuEntityTable;
struct EntityState;
struct GpuSlots;
struct HostPhysicsSwitches;
struct PhysicsState;

// The GPU entity records that own bodies: the host copy and the upload of a range of one record.
struct BodyOwners {
    std::span<EntityState> ents;
    uint32_t slot_count = 0;  // slots in use
    std::function<void(int slot, size_t offset, const void* bytes, size_t length)> upload = {};
    // Adds thousandths of a hit point to the slot's damage accumulator and uploads it.
    void add_damage(int slot, int32_t thousandths) const;
};

struct HostPhysicsServices {
    std::function<void(int frame)> record_poses = {};  // appends to the pose history; empty: none kept
    // Whether the image may become cells now: every cell it reads is loaded and its pixels' own cells are empty.
    // Empty: no body converts.
    std::function<bool(const BodyImageCells& body)> probe_body_cells = {};
    // Writes the image into the empty cells under it; the cells written.
    std::function<int(const BodyImageCells& body)> write_body_cells = {};
    // Frees the owner's GPU slot for later bodies and takes it from its entity.
    std::function<void(int owner)> free_owner_slot = {};
    std::function<const char*(int material)> material_name = {};  // for the conversion line
};

struct HostPhysicsInputs {
    const uint32_t* planes = nullptr;  // the read-back cells, then the terrain-age plane
    int32_t planes_x = 0, planes_y = 0;
    int frame = 0;
    bool pose_history = false;     // the debug view, the overlay or KR_RIGID_DUMP_AT
    bool collision_debug = false;  // KR_COLLDBG
    EntityRuntime* world = nullptr;
    const std::vector<int>* slot_entities = nullptr;
    const GpuEntityTable* entity_table = nullptr;
};

// A body's owner slot given up after the body became cells: the slot is freed and goes onto the stack of
// free part slots, and its entity (if any) has no slot any more. Slot 0, the player's, and slots outside the
// table are kept.
void free_owner_slot(GpuSlots& slots, std::vector<int>& free_part_slots, int slot);

// Steps 1 to 8 of the tick; the caller runs it only on ticks with the CPU physics and a read-back.
void run_host_physics(PhysicsState& physics, const HostPhysicsSwitches& sw, const HostPhysicsInputs& in,
                      const BodyOwners& owners, const HostPhysicsServices& s);

}  // namespace kr
