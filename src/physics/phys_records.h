#pragma once
// The plain records of the physics system: body slots and their parts, stored
// shapes, the per-material table, the queues and lists one step fills, and the
// rows the debug views and the physics dump read. Pixels, pixels per frame and
// radians unless a field says world units.
#include <cstdint>
#include <vector>

#include "physics/points.h"

namespace kr::phys {

// One per material index; also the 16-byte record start-up builds.
struct MaterialPhys {
    uint8_t collides = 0;  // static solid or powder: a cell that bodies hit
    uint8_t powder = 0;    // loose sand, not static
    uint8_t liquid = 0;    // liquid that is not sand
    uint8_t reserved0 = 0;
    float friction = 0.3f;
    float restitution = 0.2f;
    uint8_t never_collider = 0;     // powder that never becomes terrain colliders
    uint8_t sticks_to_ceiling = 0;  // settled powder that counts as the class-3 layer
    uint8_t reserved1[2] = {0, 0};
};
static_assert(sizeof(MaterialPhys) == 16);

// Copied whole, in this order.
struct ConversionBlock {
    int32_t material = -1;           // material index of the body
    int32_t conversion_target = -1;  // material the body turns into
    uint8_t sleep_convert = 0;       // turn into cells when asleep far from view
    uint8_t settle_static = 0;       // turn static after resting
    int32_t born_tick = 0;           // tick when set_body filled the slot
};

// A joint waiting for its world joint. Kind 2: anchor relative to this slot's
// start position; 11111 and 11112: corpse-part joints; other kinds: anchor in
// mask pixels that both shapes share.
struct BodyJoint {
    int32_t other = -1;
    double anchor_x = 0.0;
    double anchor_y = 0.0;
    double break_force = 0.0;
    int32_t kind = 0;
    int32_t joint_id = -1;
};

inline constexpr int32_t kJointRelativeToStart = 2;
inline constexpr int32_t kJointCorpseHinge = 11111;
inline constexpr int32_t kJointCorpseWeld = 11112;

// Everything about one body, also before its world body exists.
struct BodySlot {
    int32_t shape = -1;
    double pivot_x = 0.0, pivot_y = 0.0;  // mask pixel that is the body origin
    double start_x = 0.0, start_y = 0.0;  // world position of the origin for the new world body
    double start_angle = 0.0;
    double start_vx = 0.0, start_vy = 0.0;
    double start_omega = 0.0;
    double friction = 0.3;
    double restitution = 0.2;
    double density = 1.0;
    int32_t group = 0;  // 0 or -1 ... -30000
    double linear_damping = 0.0, angular_damping = 0.0;
    uint8_t allow_sleep = 1;
    uint8_t fixed_rotation = 0;
    uint8_t bullet = 0;
    uint8_t is_static = 0;
    double liquid_drag = 0.7;
    uint8_t sink = 0;  // fixtures pass through powder terrain
    uint8_t nailed = 0;
    double nail_x = 0.0, nail_y = 0.0;  // anchor relative to the body origin
    double nail_hold_radius = 6.0;
    double nail_break = 0.0;  // explosions break the nail above mass * 160 * nail_break; 0 never
    uint8_t surface_nail = 0;
    uint8_t surface_found = 0;
    double ray_x = 0.0, ray_y = -10.0;
    int32_t surface_x = 0, surface_y = 0;
    int32_t body = -1;  // world body index
    uint8_t live = 0;
    uint8_t frozen = 0;  // deactivated because it left the window
    uint8_t awake_when_frozen = 1;
    uint8_t fresh = 1;  // cleared after the first step the body takes part in
    ConversionBlock conversion;
    double ai_fx = 0.0, ai_fy = 0.0, ai_torque = 0.0;  // world units
    int32_t ai_tick = 0;
    uint8_t ai_set = 0;
    double pending_fx = 0.0, pending_fy = 0.0;  // world units
    std::vector<BodyJoint> joints;
};

// One stored shape, in the mask's pixel coordinates.
struct PhysShape {
    std::vector<std::vector<DPoint>> polygons;  // convex, positive shoelace sum
    double centroid_x = 0.0, centroid_y = 0.0;
    double pixel_count = 0.0;
    double radius = 0.0;                                        // bounding radius about the centroid
    double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;  // bounds of the polygons
    std::vector<DPoint> outline;                                // relative to the centroid
};

struct PhysExplosion {
    double x = 0.0, y = 0.0;
    double radius = 0.0;
    double edge_strength = 0.0;    // px/frame at the rim
    double centre_strength = 0.0;  // px/frame at the centre
};

struct NailRelease {
    int32_t slot = -1;
    double x = 0.0, y = 0.0;  // the anchor
};

// A nail release as the frame loop takes it: with the body's velocity.
struct BodyBreak {
    int32_t slot = -1;
    double x = 0.0, y = 0.0;
    double vx = 0.0, vy = 0.0;
};

// A new contact of a body (the contact event list).
struct BodyHit {
    int32_t slot = -1;
    int32_t other = -1;  // -1: the other body has no slot (terrain)
    double x = 0.0, y = 0.0;
    double vx = 0.0, vy = 0.0;
    double relative_speed = 0.0;  // |v_a - v_b|: the normal speed of the event
    double mass = 0.0;            // 0 for an infinite mass
    double point_speed = 0.0;     // |velocity of the body's material point| x 10: the impact speed
};
static_assert(sizeof(BodyHit) == 64);

// The velocity change a contact impulse gave a body (the impact list).
struct BodyImpulse {
    int32_t slot = -1;
    double speed_change = 0.0;
};

// World units: centre of mass, angle, velocity per second.
struct BodyTransform {
    double x = 0.0, y = 0.0;
    double angle = 0.0;
    double vx = 0.0, vy = 0.0;
    double omega = 0.0;
};

struct BodyState {
    bool valid = false;
    bool awake = false;       // awake and not frozen
    double x = 0.0, y = 0.0;  // the shape's centroid in the world
    double angle = 0.0;
    double vx = 0.0, vy = 0.0;
    double omega = 0.0;
};

// Rows of the physics dump and the debug views.
struct BodySnapshot {
    int32_t body = -1;  // slot id
    int32_t cpu = -1;   // world body index
    int32_t shape = -1;
    int32_t type = 0;  // 0 static, 1 kinematic, 2 dynamic
    int32_t group = 0;
    uint8_t awake = 0, active = 0, frozen = 0, bullet = 0, nailed = 0;
    double x = 0.0, y = 0.0;  // centre of mass
    double angle = 0.0;
    double vx = 0.0, vy = 0.0;
    double omega = 0.0;
    double mass = 0.0;  // 0 for an infinite mass
};

struct ContactPoint {
    int32_t body_a = -1, body_b = -1;  // -1: terrain
    double x = 0.0, y = 0.0;
    double separation = 0.0;  // negative when the bodies overlap
};

struct ColliderPolygon {
    int32_t body = -1;  // slot id, -1 terrain
    int32_t fixture = -1;
    uint16_t category = 0;
    uint16_t mask = 0;
    int16_t group = 0;
    uint8_t sensor = 0;
    double radius = 0.0;
    std::vector<DPoint> vertices;
};

}  // namespace kr::phys
