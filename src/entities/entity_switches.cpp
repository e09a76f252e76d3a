/*
 * Turns environment variables into a set of flags that one shared object holds for the rest of the
 * process; a variable that exists switches its flag on whatever its text, so KR_LUAERR=0 also
 * counts as on.
 */
#include "entities/entity_switches.h"

#include <cstdlib>

namespace kr {

EntitySwitches read_entity_switches() {
    EntitySwitches s;
    s.lua_errors = std::getenv("KR_LUAERR") != nullptr;
    s.script_log = std::getenv("KR_SCRIPTLOG") != nullptr;
    s.kill_trace = std::getenv("KR_KILLTRACE") != nullptr;
    s.wand_debug = std::getenv("KR_WANDDBG") != nullptr;
    s.runtime_profile = std::getenv("KR_RUNTIMEPROF") != nullptr;
    s.spawn_log = std::getenv("KR_SPAWNLOG") != nullptr;
    s.debug_tint = std::getenv("KR_DEBUGTINT") != nullptr;
    s.shape_log = std::getenv("KR_SHAPELOG") != nullptr;
    s.placeholder_log = std::getenv("KR_PLACEHOLDERS") != nullptr;
    s.verlet_log = std::getenv("KR_VERLETLOG") != nullptr;
    s.worm_log = std::getenv("KR_WORMLOG") != nullptr;
    s.life_log = std::getenv("KR_LIFELOG") != nullptr;
    s.script_profile = std::getenv("KR_SCRIPTPROF") != nullptr;
    return s;
}

EntitySwitches& entity_switches() {
    // Filled by the first call only, so a variable changed later has no effect.
    static EntitySwitches switches = read_entity_switches();
    return switches;
}

}  // namespace kr
