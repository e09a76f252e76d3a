#pragma once
// The sky subsystem's KR_ switches, read from the environment once per process.
#include "sky/weather.h"

namespace kr {

struct SkySwitches {
    WeatherSwitches weather;  // KR_TOD, KR_TODSPEED, KR_FOG
    bool open = false;        // KR_SKYOPEN: open sky over every block
    bool print = false;       // KR_SKYGRID: the sky-exposure grid every 60 ticks
};

// Reads every switch from the environment.
SkySwitches read_sky_switches();
// The process's switches, read on first use (the engine's start-up).
SkySwitches& sky_switches();

}  // namespace kr
