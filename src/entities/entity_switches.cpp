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
    return s;
}

EntitySwitches& entity_switches() {
    static EntitySwitches switches = read_entity_switches();
    return switches;
}

}  // namespace kr
