#pragma once
// PhysSystem: the rigid bodies of the world, addressed by slot id. The one
// owner of the CPU rigid-body world; steps it once per tick against static
// colliders traced from the cells in view, with explosions, nails, forces,
// freezing outside the window and settling.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "physics/cpu/world.h"
#include "physics/phys_records.h"
#include "physics/physics_switches.h"
#include "physics/terrain_layer.h"

namespace kr {
struct RigidShape;
}

namespace kr::phys {

// 64-bit FNV-1a over the four bytes of a 32-bit key, low byte first.
struct Fnv1aKey32 {
    size_t operator()(int32_t key) const;
};

// What one explosion does to one body (world units).
struct ExplosionPush {
    double fx = 0.0, fy = 0.0;
    double torque = 0.0;
    bool applied = false;
    bool wake = false;
};

// The push of an explosion at (ex, ey) on a body centred at (bx, by), both in
// world units; radius in pixels, strengths in pixels per frame, `scale`
// pixels per world unit. Draws the random spin from `seed`. Throws
// std::invalid_argument for a negative radius or a scale that is not positive.
ExplosionPush explosion_push(double bx, double by, double ex, double ey, double mass, double radius,
                             double edge_strength, double centre_strength, int mode, uint8_t enabled_a,
                             uint8_t enabled_b, double scale, uint32_t& seed);

// The optional rectangle of list_colliders, in pixels.
struct PixelRect {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

class PhysSystem {
public:
    PhysSystem();
    PhysSystem(const PhysSystem&) = delete;
    PhysSystem& operator=(const PhysSystem&) = delete;

    // One tick over the host window of w x h cell words whose first word is
    // world cell (x0, y0); `terrain_age` is the plane of rest ages (may be null).
    void step(const uint32_t* cells, int x0, int y0, int w, int h, const uint32_t* terrain_age);

    // Slots, shapes, joints and the material table.
    void set_body(int slot, int shape, double pivot_x, double pivot_y, double start_x, double start_y);
    int add_shape(const RigidShape& shape, int shape_id);
    bool add_joint(int slot, int other, double anchor_x, double anchor_y, double break_force, int kind, int joint_id);
    void create_pending();
    void destroy_body(int slot);
    void set_materials(std::vector<MaterialPhys> table);
    void add_explosion(double x, double y, double radius, double edge_strength, double centre_strength);
    // The tick's nail releases, each with its body's velocity now; leaves the list empty.
    std::vector<BodyBreak> take_breaks();

    // Setters of a live slot (and its world body when it has one).
    void set_velocity(int slot, double vx, double vy, double omega);
    void set_body_transform(int slot, const BodyTransform& t, int level);
    void set_damping(int slot, double linear, double angular, bool has_angular);
    void set_density(int slot, double density);
    void set_friction_restitution(int slot, double friction, double restitution);
    void set_bullet(int slot, bool bullet);
    void set_sink(int slot, bool sink);
    void set_collision_group(int slot, double value);
    void set_body_flags(int slot, double linear_damping, double angular_damping, bool allow_sleep, bool fixed_rotation,
                        bool bullet, bool is_static);
    void set_static(int slot, bool is_static);
    void set_settle_static(int slot, bool value);
    void set_sleep_conversion(int slot, int material, bool sleep_convert, int conversion_target);
    void set_conversion(int slot, const ConversionBlock& block);
    void nail(int slot, double nail_x, double nail_y, double hold_radius, double nail_break);
    void surface_nail(int slot, double nail_x, double nail_y, double ray_x, double ray_y, double nail_break);
    void set_ai_force(int slot, double fx, double fy, double torque);
    void add_force(int slot, double fx, double fy);

    // Impulses and wakes (world units; points in pixels).
    void apply_torque(int slot, double torque);
    void apply_linear_impulse(int slot, double ix, double iy, double px, double py, bool at_point);
    void apply_impulse_at(int slot, double px, double py, double ix, double iy);
    void push_in_box(double x, double y, double half_size, double ix, double iy, double max_change);
    void radial_impulse(double x, double y, double radius, double strength);
    void wake_in_radius(double x, double y, double radius);

    // Joints and motors.
    void remove_joints_in_rect(double x0, double y0, double x1, double y1);
    bool set_motor_speed(int joint_id, double speed);
    bool set_motor_max_torque(int joint_id, double torque);

    // Queries.
    bool get_body_transform(int slot, BodyTransform& out) const;
    BodyState body_state(int slot) const;
    bool get_damping(int slot, double& linear, double& angular) const;
    bool get_gravity_scale(int slot, double& scale) const;
    // The scale of a live slot's world body; false for a slot without one.
    bool set_gravity_scale(int slot, double scale);
    double body_mass(int slot) const;
    ConversionBlock get_conversion(int slot) const;
    std::vector<BodySnapshot> list_bodies() const;
    std::vector<ContactPoint> list_contacts() const;
    std::vector<ColliderPolygon> list_colliders(const std::optional<PixelRect>& rect = std::nullopt) const;
    std::vector<int> bodies_to_convert(int x0, int y0, int w, int h);

    // Terrain colliders.
    size_t built_chunk_count() const { return terrain_.built.size(); }
    bool is_chunk_built(int cx, int cy) const { return terrain_.built.count(terrain_chunk_key(cx, cy)) != 0; }

    const kerva::cpu::WorldToi& world() const { return world_; }

    std::vector<MaterialPhys> materials;
    std::vector<PhysShape> shapes;
    std::vector<NailRelease> nail_releases;
    std::vector<BodySlot> slots;
    std::vector<PhysExplosion> explosions;  // queue, emptied by the step
    uint32_t push_seed = 1;
    std::vector<BodyImpulse> impulses;
    std::vector<BodyHit> hits;
    std::unordered_map<int32_t, int32_t, Fnv1aKey32> body_slot;    // world body -> slot
    std::unordered_map<int32_t, int32_t, Fnv1aKey32> joint_index;  // joint id -> world joint
    std::vector<uint8_t> class_map;                                // material -> terrain class
    uint32_t tick = 0;
    PhysicsSwitches switches;  // read at start-up; tests may set them

    static constexpr size_t kMaxHits = 8192;

private:
    // The window one step works on.
    struct Window {
        const uint32_t* cells = nullptr;
        const uint32_t* terrain_age = nullptr;
        int x0 = 0, y0 = 0, w = 0, h = 0;
        uint32_t word(int x, int y) const;  // 0 outside
        bool inside(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; }
    };
    struct ChunkRect {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        friend bool operator==(const ChunkRect&, const ChunkRect&) = default;
    };
    struct TerrainBook {
        std::unordered_map<uint64_t, uint32_t> first_seen;  // chunk -> tick first seen unbuilt
        std::unordered_map<uint64_t, ChunkRect> rects;      // chunk -> clipped rectangle built
        std::vector<uint8_t> classes, last_classes;
        int last_x0 = 0, last_y0 = 0, last_w = 0, last_h = 0;
        std::unordered_set<uint64_t> built;
        std::array<std::unordered_set<uint64_t>, 3> pending;  // layers A, B, C
        uint32_t built_count = 0;
    };

    bool solid(const Window& win, int x, int y) const;
    bool liquid(const Window& win, int x, int y) const;
    BodySlot* live_slot(int slot);
    const BodySlot* live_slot(int slot) const;
    const PhysShape* slot_shape(const BodySlot& s) const;
    double shape_radius(const BodySlot& s, double missing) const;
    void make_dynamic(BodySlot& s);
    void make_static(BodySlot& s);
    void create_slot_body(int slot_id);
    void create_slot_joints(BodySlot& s);

    // Step phases.
    void update_terrain(const uint32_t* cells, int x0, int y0, int w, int h, const uint32_t* terrain_age);
    void apply_explosions(const Window& win);
    void update_activity(const Window& win);
    void release_nails_at_tick_100();
    void hold_nails(const Window& win);
    void apply_pre_step_forces(const Window& win);
    void settle_bodies();
    void probe_contacts(const Window& win) const;
    void record_hit(kerva::cpu::WorldToi& world, int contact, const kerva::cpu::ContactManifold& old_manifold);
    void record_impulse(kerva::cpu::WorldToi& world, int contact, std::span<const kerva::cpu::ContactImpulse> rows);
    int slot_of_body(int body) const;

    // A manifold point of a contact in world units, with its separation.
    struct ContactSample {
        double x = 0.0, y = 0.0;
        double separation = 0.0;
    };
    // Live, touching and enabled, with a manifold point, between two active bodies.
    bool eligible_contact(const kerva::cpu::WorldContact& ct) const;
    int contact_samples(const kerva::cpu::WorldContact& ct, ContactSample out[2]) const;

    TerrainBook terrain_;
    kerva::cpu::WorldToi world_;
    std::array<TerrainLayer, 3> layers_;
    double convert_centre_x_ = 0.0, convert_centre_y_ = 0.0;
};

}  // namespace kr::phys
