#pragma once
// The switches of the host physics step, its contact effects, loose ground,
// loose cells, burning bodies and the physics dump, parsed once at start-up. A
// frame switch whose text is not a number acts on frame 0, as its integer
// value reads.
#include <optional>
#include <string>

namespace kr {

struct HostPhysicsSwitches {
    bool physics_profile = false;       // KR_PHYSPROF: the step's time and fixture count
    bool force_log = false;             // KR_FORCELOG: joint motor lines every 60 frames
    bool colliders = false;             // KR_COLLIDERS: the collider overlay from the start
    bool old_impact = false;            // KR_OLDIMPACT: impacts damage fragile owners
    bool discrete_debris = false;       // KR_DISCRETE_DEBRIS: chunks of loose ground are no bullets
    bool body_all = false;              // KR_BODYALL: the body log lists every record
    bool body_material = false;         // KR_BODYMAT: the body log names the cell under a body
    bool hit_debug = false;             // KR_PHYSHITDBG: every creature pixel a fast body overlaps
    bool hit_log = false;               // KR_PHYSHITLOG: every physics hit a creature takes
    bool ignite = false;                // KR_IGNITE: automated runs light a pixel of every burnable body at tick 20
    bool fire_at = false;               // KR_FIREAT: automated runs drop fire on burnable bodies, ticks 20 to 299
    bool loose_log = false;             // KR_LOOSELOG: a line for every group of loose cells
    bool burn_dump = false;             // KR_BURNDUMP: automated runs count the burn states of the first bodies
    bool burn_log = false;              // KR_BURNLOG: automated runs count the burnt pixels reported
    std::optional<int> dump_at;         // KR_RIGID_DUMP_AT: frame of a physics dump
    std::optional<int> hurt_creatures;  // KR_HURTCREATURES: frame
    std::optional<int> kill_creatures;  // KR_KILLCREATURES: frame
    std::optional<int> hit_props;       // KR_HITPROPS: frame
    std::optional<int> break_props;     // KR_BREAKPROPS: frame
    std::optional<int> body_log;        // KR_BODYLOG: every this many frames
};

// Reads every switch from the environment.
HostPhysicsSwitches read_host_physics_switches();
// The process's switches, read on first use (the engine's start-up).
HostPhysicsSwitches& host_physics_switches();

}  // namespace kr
