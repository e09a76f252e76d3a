#pragma once
// makeRigid: the rigid body of one image slot of the GPU entity table. The
// slot's image becomes a shape of the rigid-body table (shared by every image
// at the same atlas offset), the body record is made at the slot's position,
// and the entity's physics components and material set its coefficients and
// flags. The engine core holds it as a function object taking the slot; it
// runs at start-up for every slot in use and whenever an image slot is made.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "physics/physics_switches.h"

namespace kr {

struct BodyTables;
struct ComponentDef;
struct GpuSlots;
struct MaterialDef;
class MaterialTable;
class RigidBodyTable;

// What makeRigid keeps between calls; the engine core owns it for the run.
struct MakeRigidState {
    std::unordered_map<int, int> shape_cache;  // atlas pixel offset -> shape slot
    uint64_t cache_epoch = 0;                  // table's shape epoch the cache was filled at
    uint64_t uploaded_epoch = 0;               // shape epoch of the device copy
    uint64_t uploaded_words = 0;               // shape words in the device copy
    bool random_launch = false;                // new bodies get a small random velocity
    bool building_part_bodies = false;         // set around the nested calls for part slots
    int body_collision_group_counter = 0;      // incremented before use: one group per jointed entity or corpse
};

// Services of other subsystems; an empty member does nothing.
struct MakeRigidServices {
    // Copies bytes of the mapped shape buffer to its device copy (binding 30).
    std::function<void(uint64_t byte_offset, const void* data, uint64_t bytes)> upload_shapes = {};
    // Zeroes the body's 16,384 bytes of the per-body pixel-state buffer.
    std::function<void(int body)> clear_body_pixels = {};
    // Erases the body's entries of the per-body maps (materials, impact sounds,
    // collision explosions and splashes, damage multipliers).
    std::function<void(int body)> forget_body = {};
    // The body's material behaviour (null: no material) over its solid pixel count.
    std::function<void(int body, const MaterialDef* material, int solid_pixels)> apply_body_material = {};
    // The engine's shared uniform draw in [0, 1).
    std::function<double()> random_unit = {};
};

struct MakeRigidContext {
    GpuSlots& slots;  // host records, upload queue, GPU entity table, slot entities, entity world, frame
    RigidBodyTable& table;
    const MaterialTable& materials;
    std::vector<uint8_t>& slot_origin;    // per slot: 0 entity, 1 cut loose ground, 2 burnt piece, 3 chunk
    std::vector<int>& body_solid_pixels;  // per slot
    BodyTables& body_tables;              // damage multipliers and the parts' main bodies
    MakeRigidState& state;
    PhysicsSwitches switches;  // embed_check, rigid_debug, body_log, entity_list, the nail and joint switches
    MakeRigidServices services;
};

// Makes the body of `slot` (at most one), and for an entity of several images
// the bodies of its part slots, joined to it.
void make_rigid(MakeRigidContext& ctx, int slot);
// The held function object over a context that outlives it.
std::function<void(int slot)> make_rigid_function(MakeRigidContext& ctx);

// A material whose platform_type is 1.
bool is_platform_material(const MaterialDef& material);
// A component field read as a flag: true only for the exact text "1".
bool component_def_flag(const ComponentDef& def, const char* field, bool default_value);

}  // namespace kr
