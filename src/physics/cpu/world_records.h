#pragma once
// The records of the CPU rigid-body world: bodies, fixtures, contacts, joints.
#include <cstdint>
#include <vector>

#include "physics/cpu/broad_phase.h"
#include "physics/cpu/joint_def.h"
#include "physics/cpu/manifold.h"
#include "physics/cpu/piece.h"
#include "physics/cpu/solver_body.h"
#include "physics/cpu/sweep.h"

namespace kerva::cpu {

enum class BodyType : std::int32_t { static_body = 0, kinematic = 1, dynamic = 2 };

struct WorldBody {
    BodyType type = BodyType::static_body;
    std::uint8_t awake = 0;
    std::uint8_t bullet = 0;
    BodySweep sweep;
    double sleep_time = 0.0;
    Vec2 linear_velocity;
    double angular_velocity = 0.0;
    Xform transform;
    std::uint8_t island_flag = 0;
    std::uint8_t active = 0;
    std::int32_t island_index = -1;
    std::vector<std::int32_t> contact_list;
    std::vector<std::int32_t> fixture_list;
    double inv_mass = 0.0;
    double inv_inertia = 0.0;
    std::vector<std::int32_t> joint_list;
    std::uint8_t allow_sleep = 1;
    Vec2 force;
    double torque = 0.0;
    double gravity_scale = 1.0;
    double linear_damping = 0.0;
    double angular_damping = 0.0;
    std::uint8_t fixed_rotation = 0;
    std::uint8_t alive = 0;

    // Moves the start of the sweep to alpha and puts the body there.
    void advance(double alpha);
    void sync_transform() { transform = sweep_transform(sweep, SweepEnd::end); }
    // Wakes a sleeping body; an awake one keeps its sleep time.
    void wake() {
        if (!awake) {
            awake = 1;
            sleep_time = 0.0;
        }
    }
};

// Mass of a body from its inverse mass (0 for an infinite mass).
inline double body_mass(const WorldBody& b) { return b.inv_mass > 0.0 ? 1.0 / b.inv_mass : 0.0; }

struct BodyDef {
    BodyType type = BodyType::static_body;
    Vec2 position;
    Vec2 linear_velocity;
    double angle = 0.0;
    double angular_velocity = 0.0;
    double linear_damping = 0.0;
    double angular_damping = 0.0;
    double gravity_scale = 1.0;
    std::uint8_t allow_sleep = 1;
    std::uint8_t awake = 1;
    std::uint8_t fixed_rotation = 0;
    std::uint8_t bullet = 0;
    std::uint8_t active = 1;
};

// The row with which the island solver integrates one body's velocities.
struct BodyForces {
    Vec2 gravity;
    Vec2 force;
    double torque = 0.0;
    double inv_mass = 0.0;
    double inv_inertia = 0.0;
    double gravity_scale = 1.0;
    double linear_damping = 0.0;
    double angular_damping = 0.0;
    BodyType type = BodyType::static_body;
};

// Also the definition handed to WorldToi::create_fixture.
struct WorldFixture {
    std::int32_t body = -1;
    std::uint8_t sensor = 0;
    std::uint16_t category_bits = 1;
    std::uint16_t mask_bits = 0xFFFF;
    std::int16_t group = 0;
    std::vector<FixturePiece> pieces;
    std::vector<std::int32_t> proxies;
    std::vector<Aabb> piece_boxes;
    double friction = 0.0;
    double restitution = 0.0;
    double density = 0.0;
    std::uint8_t alive = 0;
};

struct WorldContact {
    std::int32_t fixture_a = -1;
    std::int32_t fixture_b = -1;
    std::int32_t piece_a = -1;
    std::int32_t piece_b = -1;
    std::uint8_t enabled = 0;
    std::uint8_t touching = 0;
    std::uint8_t island_flag = 0;
    std::uint8_t toi_flag = 0;
    std::uint8_t refilter = 0;
    std::uint8_t alive = 0;
    std::int32_t toi_count = 0;
    double toi_alpha = 1.0;
    ContactManifold manifold;
    ContactImpulse impulses[2];
    double friction = 0.0;
    double restitution = 0.0;
    double tangent_speed = 0.0;
};

struct JointBreak {
    std::uint8_t enabled = 0;
    float force_limit = 0.0f;  // already scaled by the masses
    float separation_limit = 0.0f;
    float angle_limit = 0.0f;  // degrees
};

struct WorldJoint {
    JointDef def;
    std::uint8_t alive = 0;
    std::uint8_t island_flag = 0;
    std::uint8_t collide_connected = 0;
    double reaction_x = 0.0;
    double reaction_y = 0.0;
    double reaction_angular = 0.0;
    JointBreak breaking;
    std::uint8_t outside_condition = 0;
};

}  // namespace kerva::cpu
