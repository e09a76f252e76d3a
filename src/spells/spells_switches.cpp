/*
 * Turns the presence of KR_ environment variables into flags, so any value, even "0", switches one
 * on. The first call of the shared accessor takes the reading; later changes to the environment
 * don't reach it, but changes made through the returned reference do.
 */
#include "spells/spells_switches.h"

#include <cstdlib>

namespace kr {

SpellsSwitches read_spells_switches() {
    SpellsSwitches s;
    s.type_log = std::getenv("KR_TYPELOG") != nullptr;
    s.emit_log = std::getenv("KR_EMITLOG") != nullptr;
    s.no_stains = std::getenv("KR_NOSTAINS") != nullptr;
    s.shot_log = std::getenv("KR_SHOTLOG") != nullptr;
    s.workshop = std::getenv("KR_WORKSHOP") != nullptr;
    return s;
}

SpellsSwitches& spells_switches() {
    static SpellsSwitches switches = read_spells_switches();
    return switches;
}

}  // namespace kr
