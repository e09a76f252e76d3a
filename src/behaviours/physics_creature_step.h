#pragma once
// The physics creatures of one tick: every entity with a PhysicsAIComponent
// (and no LimbBossComponent) whose body is a rigid body in the window is
// weighed, stunned by hits, looks for the player, flies towards its goal by a
// force and a torque handed to the physics system, and shoots at the player.
#include <random>
#include <vector>

#include "behaviours/ai_probes.h"
#include "spells/component_projectiles.h"

namespace kr {

struct GpuSlots;
struct CreatureState;
struct PathGrid;
class RigidBodyTable;
namespace phys {
class PhysSystem;
}

struct PhysicsCreatureContext {
    GpuSlots& slots;  // the records, the slots' entities, the entity world and the upload queue
    CreatureState& creatures;
    const PathGrid& grid;          // the creature AI's navigation grid; empty: goals are flown to straight
    AiProbeView view;              // last frame's cells; their origin must be the view's for the step to run
    const RigidBodyTable& bodies;  // the body records and their shapes
    phys::PhysSystem& physics;     // the body states and masses, and where the forces go
    std::mt19937& rng;             // the engine's shared generator
    int tick = 0;
    int view_x = 0, view_y = 0;
    std::vector<PendingShot>* shots = nullptr;  // creature_shot_queue; null: no ranged shot fired
    bool ai_log = false;      // KR_AILOG: the starting mass and the mass death
    bool script_log = false;  // KR_SCRIPTLOG: the shots, and every 60th tick each creature's flight
    bool debug_log = false;   // KR_PAIDBG: every 60th tick each creature's components, slot and body
};

// Nothing happens before the first read-back at the view origin.
void run_physics_creatures(PhysicsCreatureContext& c);

}  // namespace kr
