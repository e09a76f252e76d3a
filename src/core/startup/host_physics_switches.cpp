/*
 * Builds the switch record from named texts, which it gets through the lookup function the caller
 * passes in.
 */
#include "core/startup/host_physics_switches.h"

#include <cstdlib>

namespace kr {

HostPhysicsSwitches parse_host_physics_switches(const std::function<std::optional<std::string>(const char*)>& text_of) {
    const auto frame = [&text_of](const char* name) -> std::optional<int> {
        const std::optional<std::string> t = text_of(name);
        if (!t) return std::nullopt;
        // Text that does not start with a number gives 0, which stays distinct from the empty
        // optional of an absent name.
        return std::atoi(t->c_str());
    };
    HostPhysicsSwitches s;
    // Presence alone turns a flag on: the text "0" does so too.
    s.physics_profile = text_of("KR_PHYSPROF").has_value();
    s.force_log = text_of("KR_FORCELOG").has_value();
    s.colliders = text_of("KR_COLLIDERS").has_value();
    s.old_impact = text_of("KR_OLDIMPACT").has_value();
    s.discrete_debris = text_of("KR_DISCRETE_DEBRIS").has_value();
    s.body_all = text_of("KR_BODYALL").has_value();
    s.body_material = text_of("KR_BODYMAT").has_value();
    s.dump_at = frame("KR_RIGID_DUMP_AT");
    s.hurt_creatures = frame("KR_HURTCREATURES");
    s.kill_creatures = frame("KR_KILLCREATURES");
    s.hit_props = frame("KR_HITPROPS");
    s.break_props = frame("KR_BREAKPROPS");
    s.body_log = frame("KR_BODYLOG");
    return s;
}

}  // namespace kr
