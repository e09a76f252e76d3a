#pragma once
// The Lua host's KR_ switches, read from the environment once per process.

#include <optional>
#include <string>

namespace kr {

struct LuaSwitches {
    bool lua_print = false;           // KR_LUAPRINT: echo every script print as a "lua print:" line
    bool event_log = false;           // KR_EVENTLOG: print every TEMPLE_ global a script sets
    bool stub_list = false;           // KR_STUBLIST: list the names still on the stub at frame 1
    std::optional<int> missing;       // KR_MISSING: the frame at which the counted stub calls are printed
    bool no_default_spawns = false;   // KR_NO_DEFAULT_SPAWNS: hosts start without the default spawn functions
    std::optional<int> deaths;        // KR_DEATHS: the death count scripts see, in place of the engine's
    bool no_mods = false;             // KR_NOMODS: no mods at all
    std::optional<std::string> mods;  // KR_MODS: the mods to run, a comma list, in place of the mod config
};

// Reads every switch from the environment.
LuaSwitches read_lua_switches();
// The process's switches, read on first use (the engine's start-up).
LuaSwitches& lua_switches();

}  // namespace kr
