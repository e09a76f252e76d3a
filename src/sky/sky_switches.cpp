/*
 * Turns environment variables into the sky's switches; sky_switches keeps one set for the process,
 * so later changes to the environment have no effect.
 */
#include "sky/sky_switches.h"

#include <cstdlib>

namespace kr {

SkySwitches read_sky_switches() {
    SkySwitches s;
    if (const char* t = std::getenv("KR_TOD")) s.weather.fixed_time = std::atof(t);
    if (const char* t = std::getenv("KR_TODSPEED")) s.weather.speed = std::atof(t);
    if (const char* t = std::getenv("KR_FOG")) s.weather.fog = std::string(t);
    // Presence alone counts: even KR_SKYOPEN=0 switches it on.
    s.open = std::getenv("KR_SKYOPEN") != nullptr;
    s.print = std::getenv("KR_SKYGRID") != nullptr;
    return s;
}

SkySwitches& sky_switches() {
    static SkySwitches switches = read_sky_switches();
    return switches;
}

}  // namespace kr
