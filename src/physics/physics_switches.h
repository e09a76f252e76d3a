#pragma once
// The physics subsystem's KR_ switches (the shape functions, the CPU rigid-body world and the physics
// system), read from the environment once per process.

#include <optional>

namespace kr {

struct PhysicsSwitches {
    bool earclip = false;        // KR_EARCLIP: cut masks into convex polygons by ear clipping with hole bridging
    bool joint_log = false;      // KR_JOINTLOG: print every joint that breaks, with its cause and force
    bool phys_prof = false;      // KR_PHYSPROF: time the phases of every physics step
    bool release_nails = false;  // KR_RELEASENAILS: every nail falls at tick 100
    bool nail_log = false;       // KR_NAILLOG: print surface nails found and broken
    bool contact_probe = false;  // KR_CONTACTPROBE: print the deepest contact every 60 ticks
    bool all_sink = false;       // KR_ALLSINK: every new body sinks through powder terrain
    bool shape_area = false;     // KR_SHAPEAREA: print every stored shape's polygons
    bool embed_check = false;    // KR_EMBEDCHECK: a line per makeRigid call
    bool rigid_debug = false;    // KR_RIGIDDBG: lantern slots that are no body
    bool body_log = false;       // KR_BODYLOG: a line per body made
    bool entity_list = false;    // KR_ENTLIST: the fire state of every body with a material
    bool no_nail = false;        // KR_NONAIL: no body of an entity is nailed to the wall
    bool no_joint_break = false;  // KR_NOJBREAK: the joints of entities and corpses never break
    std::optional<double> nail_break_force;  // KR_NAILBF: the break force of every surface nail
    bool blood_log = false;                  // KR_BLOODDBG: a line per corpse made
};

// Reads every switch from the environment.
PhysicsSwitches read_physics_switches();
// The process's switches, read on first use (the engine's start-up).
PhysicsSwitches& physics_switches();

}  // namespace kr
