/*
 * Reads the KR_ switches from the environment once and hands every caller the same
 * HostPhysicsSwitches value.
 */
#include "bodies/host_physics_switches.h"

#include <cstdlib>

#include "platform/env_text.h"

namespace kr {

HostPhysicsSwitches read_host_physics_switches() {
    // An unset variable gives nullopt, which is not the same as frame 0. Digits at the start are
    // enough: "12abc" reads as 12.
    const auto frame = [](const char* name) -> std::optional<int> {
        const std::optional<std::string> t = env_text(name);
        if (!t) return std::nullopt;
        return std::atoi(t->c_str());
    };
    HostPhysicsSwitches s;
    // The yes/no switches ask only whether there is a text, so "0" turns one on just as "1" does.
    s.physics_profile = env_text("KR_PHYSPROF").has_value();
    s.force_log = env_text("KR_FORCELOG").has_value();
    s.colliders = env_text("KR_COLLIDERS").has_value();
    s.old_impact = env_text("KR_OLDIMPACT").has_value();
    s.discrete_debris = env_text("KR_DISCRETE_DEBRIS").has_value();
    s.body_all = env_text("KR_BODYALL").has_value();
    s.body_material = env_text("KR_BODYMAT").has_value();
    s.hit_debug = env_text("KR_PHYSHITDBG").has_value();
    s.hit_log = env_text("KR_PHYSHITLOG").has_value();
    s.ignite = env_text("KR_IGNITE").has_value();
    s.fire_at = env_text("KR_FIREAT").has_value();
    s.loose_log = env_text("KR_LOOSELOG").has_value();
    s.burn_dump = env_text("KR_BURNDUMP").has_value();
    s.burn_log = env_text("KR_BURNLOG").has_value();
    s.dump_at = frame("KR_RIGID_DUMP_AT");
    s.hurt_creatures = frame("KR_HURTCREATURES");
    s.kill_creatures = frame("KR_KILLCREATURES");
    s.hit_props = frame("KR_HITPROPS");
    s.break_props = frame("KR_BREAKPROPS");
    s.body_log = frame("KR_BODYLOG");
    return s;
}

HostPhysicsSwitches& host_physics_switches() {
    // Filled on the first call and kept; later changes to the environment are not seen, but a
    // write through the returned reference reaches all callers.
    static HostPhysicsSwitches switches = read_host_physics_switches();
    return switches;
}

}  // namespace kr
