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

namespace kr {

class EntityRuntime;
class GpuEntityTable;
struct EntityState;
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

// The opaque pixels of a sleeping body's image placed at its world origin and turned by its angle.
struct BodyCells {
    int slot = 0;
    int material = 0;
    const std::vector<uint32_t>* pixels = nullptr;  // 0xAARRGGBB, removed pixels cleared
    int width = 0, height = 0;
    double x0 = 0, y0 = 0, angle = 0;  // world position of the image's top-left corner
};

struct HostPhysicsServices {
    std::function<void(int frame)> record_poses = {};  // appends to the pose history; empty: none kept
    // Whether every opaque pixel lands on an empty window cell; empty: no body converts yet.
    std::function<bool(const BodyCells& body)> probe_body_cells = {};
    // Writes the pixels into the window as the material; the cells written.
    std::function<int(const BodyCells& body)> write_body_cells = {};
    // Frees the owner's GPU slot and forgets its entity's slot.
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

// Steps 1 to 8 of the tick; the caller runs it only on ticks with the CPU physics and a read-back.
void run_host_physics(PhysicsState& physics, const HostPhysicsSwitches& sw, const HostPhysicsInputs& in,
                      const BodyOwners& owners, const HostPhysicsServices& s);

}  // namespace kr
