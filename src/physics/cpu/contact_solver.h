/*
 * Holds the data that the solver's phases pass to one another. A SolverContact is the caller's
 * input and also takes the final impulses, while a ContactRow holds values derived from it for one
 * solve. ContactConstraints ties both to the bodies through matching indexes.
 */
#pragma once
// Sequential-impulse contact solver with friction, restitution, warm starting
// and position correction, working on an island's solver bodies.
#include <cstdint>
#include <span>
#include <vector>

#include "physics/cpu/manifold.h"
#include "physics/cpu/solver_body.h"

namespace kerva::cpu {

// body_a and body_b index the body span and must differ.
struct SolverContact {
    std::int32_t body_a = 0;
    std::int32_t body_b = 0;
    ContactManifold manifold;
    double radius_a = 0.0;
    double radius_b = 0.0;
    double friction = 0.0;
    double restitution = 0.0;
    double tangent_speed = 0.0;
    ContactImpulse impulses[2];
};

// r_a and r_b run from each body's centre to the contact point. The impulses are running totals
// for the solve, not the change from one pass.
struct ContactRowPoint {
    Vec2 r_a;
    Vec2 r_b;
    double normal_mass = 0.0;
    double tangent_mass = 0.0;
    double velocity_bias = 0.0;
    double normal_impulse = 0.0;
    double tangent_impulse = 0.0;
};

struct ContactRow {
    std::int32_t point_count = 0;
    Vec2 normal;
    Vec2 tangent;
    ContactRowPoint points[2];
};

struct ContactConstraints {
    // A view of the caller's array; solving writes velocities and positions straight into it.
    std::span<SolverBody> bodies;
    std::span<SolverContact> contacts;
    std::vector<ContactRow> rows;
    std::uint8_t block_solving = 0;
};

// World normal and contact points of a manifold.
struct WorldPoints {
    Vec2 normal;
    Vec2 points[2];
};

struct PositionPoint {
    Vec2 normal;
    Vec2 point;
    // Gap along the normal with both radii taken off; negative when the shapes overlap.
    double separation = 0.0;
};

WorldPoints contact_world_points(const ContactManifold& m, double radius_a, double radius_b, const Xform& xa,
                                 const Xform& xb);
PositionPoint contact_position_point(const ContactManifold& m, int index, double radius_a, double radius_b,
                                     const Xform& xa, const Xform& xb);
double restitution_bias(double normal_velocity, double restitution);

ContactConstraints build_contact_constraints(std::span<SolverBody> bodies, std::span<SolverContact> contacts,
                                             std::uint8_t block_solving);
void init_contact_velocities(ContactConstraints& cc, bool warm_starting, double step_ratio);
void warm_start_contacts(ContactConstraints& cc);
void solve_contact_velocities(ContactConstraints& cc);
void store_contact_impulses(ContactConstraints& cc);
bool solve_contact_positions(ContactConstraints& cc, int toi_a, int toi_b);

}  // namespace kerva::cpu
