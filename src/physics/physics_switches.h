#pragma once
// The physics subsystem's KR_ switches (the shape functions and the CPU rigid-body world), read from the
// environment once per process.

namespace kr {

struct PhysicsSwitches {
    bool earclip = false;    // KR_EARCLIP: cut masks into convex polygons by ear clipping with hole bridging
    bool joint_log = false;  // KR_JOINTLOG: print every joint that breaks, with its cause and force
};

// Reads every switch from the environment.
PhysicsSwitches read_physics_switches();
// The process's switches, read on first use (the engine's start-up).
PhysicsSwitches& physics_switches();

}  // namespace kr
