/*
 * Turns environment variables into one shared LuaSwitches, built on the first lua_switches() call;
 * later changes to the environment are not seen through it.
 */
#include "lua/lua_switches.h"

#include <cstdlib>

namespace kr {

LuaSwitches read_lua_switches() {
    LuaSwitches s;
    // Only presence counts for the flags: KR_LUAPRINT=0 still switches it on.
    s.lua_print = std::getenv("KR_LUAPRINT") != nullptr;
    s.event_log = std::getenv("KR_EVENTLOG") != nullptr;
    s.stub_list = std::getenv("KR_STUBLIST") != nullptr;
    if (const char* v = std::getenv("KR_MISSING")) s.missing = std::atoi(v);
    s.no_default_spawns = std::getenv("KR_NO_DEFAULT_SPAWNS") != nullptr;
    if (const char* v = std::getenv("KR_DEATHS")) s.deaths = std::atoi(v);
    s.no_mods = std::getenv("KR_NOMODS") != nullptr;
    if (const char* v = std::getenv("KR_MODS")) s.mods = v;
    return s;
}

LuaSwitches& lua_switches() {
    static LuaSwitches switches = read_lua_switches();
    return switches;
}

}  // namespace kr
