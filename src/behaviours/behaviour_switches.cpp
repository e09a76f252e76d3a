/*
 * Fills one BehaviourSwitches from the environment and shares it through a function-local static.
 * Valued switches stay as unparsed text, flags become bools.
 */
#include "behaviours/behaviour_switches.h"

#include <cstdlib>

#include "platform/env_text.h"

namespace kr {

BehaviourSwitches read_behaviour_switches() {
    BehaviourSwitches s;
    s.inventory_open_at = env_text("KR_INVOPEN");
    s.click_at = env_text("KR_CLICKAT");
    s.mouse = env_text("KR_MOUSE");
    s.inventory_drag = env_text("KR_INVDRAG");
    s.auto_walk = env_text("KR_AUTOWALK");
    s.bury = env_text("KR_BURY");
    s.stuck_log = env_is_set("KR_STUCKLOG");
    s.click_log = env_is_set("KR_CLICKLOG");
    s.down_from = env_text("KR_DOWN");
    s.down_until = env_text("KR_DOWNEND");
    s.inventory_log = env_is_set("KR_INVLOG");
    s.ai_log = env_is_set("KR_AILOG");
    s.teleport_debug = env_is_set("KR_TPDEBUG");
    s.park_log = env_is_set("KR_PARKLOG");
    s.entity_track = env_text("KR_ENTTRACK");
    s.electricity_log = env_is_set("KR_ELECLOG");
    s.damage_log = env_is_set("KR_DMGLOG");
    s.prop_log = env_is_set("KR_PROPLOG");
    s.leak_log = env_is_set("KR_LEAKLOG");
    s.stain = env_text("KR_STAIN");
    s.tag_log = env_is_set("KR_TAGLOG");
    return s;
}

// The first call reads the environment; later changes to it are not seen. Callers get a reference
// to the shared object, so a write through it changes the switch for everyone, while
// read_behaviour_switches returns a fresh, separate copy.
BehaviourSwitches& behaviour_switches() {
    static BehaviourSwitches switches = read_behaviour_switches();
    return switches;
}

}  // namespace kr
