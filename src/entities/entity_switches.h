#pragma once
// The entity runtime's KR_ switches, read from the environment once per process.

namespace kr {

struct EntitySwitches {
    bool lua_errors = false;       // KR_LUAERR: print every failing script's error on standard error
    bool script_log = false;       // KR_SCRIPTLOG: print removal scripts and added scripts run on switching on
    bool kill_trace = false;       // KR_KILLTRACE: print every kill with the script that was running
    bool wand_debug = false;       // KR_WANDDBG: print the added scripts run by spawning a wand file
    bool runtime_profile = false;  // KR_RUNTIMEPROF: time the sections of the per-frame update
};

// Reads every switch from the environment.
EntitySwitches read_entity_switches();
// The process's switches, read on first use (the engine's start-up).
EntitySwitches& entity_switches();

}  // namespace kr
