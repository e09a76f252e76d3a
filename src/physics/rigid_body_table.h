#pragma once
// The host side of the rigid bodies: the body records in the mapped rigidHost
// buffer and the shape masks and outlines in the mapped rigidShapes buffer.
// The table hands out shape slots and records and is the only host writer of
// them. Attached to a PhysSystem every operation also reaches the CPU
// physics, and pull_poses brings the solved poses back after each step;
// unattached (the kernels solve the bodies) the impulses change the record
// velocities directly. The body index is the record index, which is also the
// PhysSystem's slot id.
#include <cstdint>
#include <vector>

#include "physics/rigid_body_record.h"

namespace kr {

struct RigidShape;
namespace phys {
class PhysSystem;
}

// Host-only facts of one shape slot.
struct ShapeInfo {
    float radius = 0;
    float pixel_count = 0;
    float centroid_x = 0;
    float centroid_y = 0;
};

class RigidBodyTable {
public:
    phys::PhysSystem* phys = nullptr;              // attached CPU physics, null with the kernels solving
    int32_t* count = nullptr;                      // records 0 ... count - 1 exist, live or free
    RigidBodyRecord* records = nullptr;            // record 0, 16 bytes into rigidHost
    uint32_t* words = nullptr;                     // word 0 of rigidShapes
    uint64_t shape_words = kRigidShapeWordsFirst;  // next free shape word
    int32_t shape_count = 0;                       // shape slots handed out, at most 512
    uint64_t shape_epoch = 0;                      // compactions so far: every shape word may have moved
    std::vector<uint8_t> shape_in_use;
    std::vector<ShapeInfo> shape_info;

    // Takes the two mappings (kRigidHostBytes and kRigidShapesBytes long) and
    // empties the table.
    void bind(void* rigid_host, void* rigid_shapes);

    RigidBodyRecord& record(int index) { return records[index]; }
    const RigidBodyRecord& record(int index) const { return records[index]; }
    RigidShapeHeader& header(int slot) { return reinterpret_cast<RigidShapeHeader*>(words)[slot]; }
    const RigidShapeHeader& header(int slot) const { return reinterpret_cast<const RigidShapeHeader*>(words)[slot]; }
    bool is_free(int index) const { return (records[index].flags & rigid_flag::free_record) != 0; }

    bool can_add_body() const;
    // Whether a w x h shape (with the largest outline) fits, compacting if needed.
    bool shape_fits(int w, int h) const;
    // The shape slot, or -1 when the shape does not fit even after compacting.
    int add_shape(const RigidShape& shape);
    // A record for `shape` owned by GPU slot `owner`, whose origin (pivot in
    // mask pixels) lies at (world_x, world_y); -1 when none is left.
    int add_body(int shape, int owner, double pivot_x, double pivot_y, double world_x, double world_y);
    // Joins records a and b at an anchor in the mask pixels both shapes share;
    // true when recorded (kind 2: when a physics system takes it).
    bool add_joint(int a, int b, double anchor_x, double anchor_y, double value, int kind, int extra);
    // Frees every record owned by the GPU slot.
    void remove_owner(int owner);

    void set_bullet(int index, bool on);
    void set_density(int index, double density);
    void set_sink(int index);
    void set_collision_group(int index, double value, bool on);
    void set_velocity(int index, double vx, double vy, double omega);
    void nail(int index, double anchor_x, double anchor_y, double strength, double break_value);
    void surface_nail(int index, double anchor_x, double anchor_y, double ray_x, double ray_y, double break_value);
    void set_body_flags(int index, double linear_damping, double angular_damping, bool allow_sleep, bool fixed_rotation,
                        bool bullet, bool is_static);
    void set_friction_restitution(int index, double friction, double restitution);
    // The chunk flag goes when `clear` is set and is set otherwise (a body of broken ground gets false).
    void set_chunk_flag(int index, bool clear);
    // Material coefficients, group, damping and the sink, not-platform and
    // chunk flags of `source`, a record saved before its index was freed (and
    // perhaps handed out again).
    void copy_properties(int index, const RigidBodyRecord& source);

    void radial_impulse(double x, double y, double radius, double strength);
    void push_in_box(double x, double y, double half_size, double impulse_x, double impulse_y, double largest_change);
    void apply_impulse_at(int index, double x, double y, double impulse_x, double impulse_y);
    void wake_in_radius(double x, double y, double radius);

    // After each physics step: the solved poses into the records.
    void pull_poses();

private:
    void compact_shapes();
    void wake(RigidBodyRecord& r);
};

}  // namespace kr
