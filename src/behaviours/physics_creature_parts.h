#pragma once
// The stages of one physics creature's turn, in the order the step runs them,
// over what the step knows of the creature this tick.
#include <vector>

#include "behaviours/physics_creature_step.h"
#include "entities/field_readers.h"
#include "physics/phys_records.h"

namespace kr {

struct EntityState;
struct PhysicsCreatureState;

// Per GPU slot: its first live body record (-1 none) and the mass of all its live records.
struct SlotBodies {
    std::vector<int> first;
    std::vector<double> mass;
};

struct PhysicsCreatureTurn {
    int entity = 0;
    int slot = 0;
    int body = -1;  // its first body record, also its slot in the physics system
    EntityState& e;
    PhysicsCreatureState& s;
    FieldMap& pai;         // its first enabled PhysicsAIComponent
    const FieldMap* ai;    // its first enabled AnimalAIComponent; null: none, every field its default
    phys::BodyState b;     // the body now
    bool seen = false;     // the player is seen this tick
    float goal_x = 0, goal_y = 0;
    double force_x = 0, force_y = 0, torque = 0;  // what the physics system was handed
};

// The body records of every GPU slot, in one pass over the table.
SlotBodies index_slot_bodies(const RigidBodyTable& bodies);

// The starting mass, kept once; true when too little of it is left: the creature
// is given its death on the GPU and does nothing more this tick.
bool weigh_physics_creature(PhysicsCreatureContext& c, PhysicsCreatureTurn& t, double mass);
// A hit may stun it; true while it is stunned and does nothing more.
bool stunned_physics_creature(PhysicsCreatureContext& c, PhysicsCreatureTurn& t);
// Whether it sees the player, what it remembers of it, and the goal it flies to.
void choose_physics_creature_goal(PhysicsCreatureContext& c, PhysicsCreatureTurn& t, bool player_available);
// The force towards the goal and the torque towards the target angle, handed to the physics system.
void steer_physics_creature(PhysicsCreatureContext& c, PhysicsCreatureTurn& t);
// A volley at the player when it is seen, in range and the attack is due.
void physics_creature_volley(PhysicsCreatureContext& c, PhysicsCreatureTurn& t);

}  // namespace kr
