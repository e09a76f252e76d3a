#pragma once
// The entity runtime's KR_ switches, read from the environment once per process.

namespace kr {

struct EntitySwitches {
    bool lua_errors = false;       // KR_LUAERR: print every failing script's error on standard error
    bool script_log = false;       // KR_SCRIPTLOG: print removal scripts, added scripts run on switching on and
                                   // the projectiles creatures change to
    bool kill_trace = false;       // KR_KILLTRACE: print every kill with the script that was running
    bool wand_debug = false;       // KR_WANDDBG: print the added scripts run by spawning a wand file and every
                                   // AddGunAction call
    bool runtime_profile = false;  // KR_RUNTIMEPROF: time the sections of the per-frame update
    bool spawn_log = false;        // KR_SPAWNLOG: print every spawn into the GPU entity table
    bool debug_tint = false;       // KR_DEBUGTINT: print every tint of a physics shape image
    bool shape_log = false;        // KR_SHAPELOG: print the size and centring of every physics shape image
    bool placeholder_log = false;  // KR_PLACEHOLDERS: print every placeholder sprite made
    bool verlet_log = false;       // KR_VERLETLOG: print every verlet chain spawned, with pins and wind
    bool worm_log = false;         // KR_WORMLOG: print every limb boss spawned with its limbs
    bool life_log = false;         // KR_LIFELOG: print every lifetime's state every 200 frames
    bool script_profile = false;   // KR_SCRIPTPROF: print the slowest scheduled scripts every 300 frames
};

// Reads every switch from the environment.
EntitySwitches read_entity_switches();
// The process's switches, read on first use (the engine's start-up).
EntitySwitches& entity_switches();

}  // namespace kr
