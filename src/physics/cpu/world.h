#pragma once
// WorldToi: the double-precision rigid-body world. Records live in tables and
// are addressed by index; body, fixture and contact slots are reused through
// free lists, joint slots never.
#include <cstdint>
#include <functional>
#include <vector>

#include "physics/cpu/broad_phase.h"
#include "physics/cpu/listeners.h"
#include "physics/cpu/world_records.h"

namespace kerva::cpu {

// The two flags an outside-condition hook reports for a joint.
struct JointConditions {
    bool first = false;
    bool second = false;
};

class WorldToi {
public:
    using WorldListener = std::function<void(WorldToi&, int)>;
    using EndContactHandler = std::function<void(WorldToi&, int)>;
    using ConditionHook = std::function<JointConditions(int)>;

    std::vector<WorldBody> bodies;
    std::vector<WorldFixture> fixtures;
    std::vector<WorldContact> contacts;
    std::vector<WorldJoint> joints;
    std::vector<std::int32_t> joint_list;        // live joints, newest first
    std::vector<std::int32_t> breakable_joints;  // live joints, creation order
    WorldListener on_joint_created = {};
    WorldListener on_joint_destroyed = {};
    WorldListener on_body_created = {};
    WorldListener on_body_destroyed = {};
    WorldListener on_fixture_destroyed = {};
    std::vector<std::int32_t> contact_list;  // live contacts, newest first
    BroadPhase broad_phase;
    std::vector<std::int32_t> fixture_free;
    std::vector<std::int32_t> contact_free;
    std::vector<std::int32_t> body_free;
    std::uint8_t locked = 0;
    std::vector<std::int32_t> body_order;  // live bodies, newest first
    Vec2 gravity;
    double inv_dt0 = 0.0;
    std::uint8_t warm_starting = 1;
    std::uint8_t continuous = 1;
    std::uint8_t allow_sleeping = 1;
    std::uint8_t clear_forces = 1;
    std::uint8_t new_fixture = 1;
    std::uint8_t block_solving = 0;

    // Bodies.
    int create_body(const BodyDef& def);
    bool destroy_body(int body, const ContactListeners& listeners);
    bool set_body_type(int body, BodyType type, const ContactListeners& listeners);
    bool set_transform(int body, double x, double y, double angle);
    void set_awake(int body, bool awake);
    void set_body_active(int body, bool active, const EndContactHandler& end_contact);
    bool reset_mass_data(int body);

    // Fixtures and proxies.
    int create_fixture(int body, WorldFixture def, const ContactListeners& listeners);
    bool destroy_fixture(int fixture, const ContactListeners& listeners);
    void set_fixture_filter(int fixture, std::uint16_t category, std::uint16_t mask, std::int16_t group);
    void refilter(int fixture);
    void create_proxies(int fixture);
    void destroy_proxies(int fixture);
    void synchronize_fixture(int fixture, const Xform& xf1, const Xform& xf2);

    // Joints.
    int create_joint(const JointDef& def, bool collide_connected);
    bool destroy_joint(int joint);
    WorldJoint& joint_for_setter(int joint, JointKind kind);
    void enable_motor(int joint, bool enabled);
    void set_motor_speed(int joint, double speed);
    void set_max_motor_torque(int joint, double torque);
    void wake_joint_bodies(int joint);
    float set_joint_break(int joint, int kind_code, float force_limit, float separation_limit, float angle_limit,
                          bool outside_condition);
    int break_joints(double separation_scale, const ConditionHook& hook);

    // Stepping.
    StepStats step(double dt, const ContactListeners& listeners);
    ToiStats solve_toi(double dt, int velocity_iterations, const WorldToiHooks& hooks);
    void solve_toi_island(const ToiIsland& island, const ToiKernel& kernel);

private:
    void flag_joined_contacts_for_refilter(const WorldJoint& joint);
};

// Single-precision break-force scaling by the masses of the two bodies.
float scale_break_force(int kind_code, double mass_a, double mass_b, float limit);

// Which break settings a joint exceeds (bit 1 force, 2 separation, 4 angle,
// 8 outside condition); 0 when its settings are not enabled.
unsigned joint_break_cause(const JointBreak& settings, Vec2 force, Vec2 anchor_a, Vec2 anchor_b,
                           double separation_scale, double angle_a, double angle_b, bool outside_flag, bool condition1,
                           bool condition2);

bool toi_candidate(bool enabled, int toi_count, bool sensor_a, bool sensor_b, const WorldBody& a, const WorldBody& b);

}  // namespace kerva::cpu
