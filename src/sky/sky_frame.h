#pragma once
// The sky's two steps of the frame: "sky probes" before the far blocks asks
// the terrain kernel about the blocks the last grid queued, and the render's
// sky step advances the time of day and the weather and computes the grid.
#include <cstdint>
#include <random>

#include "sky/sky_exposure.h"
#include "sky/weather.h"

namespace kr {

class EntityRuntime;
class Wak;
struct GpuContext;
struct PC;
struct SkyState;
struct SkySwitches;
struct WorldStore;

// Today's date in local time.
CalendarDate local_date();

// The frame's "sky probes", through the probe buffer and the terrain kernel at
// the last pushed PC; stored cells of the world store replace generated answers.
void run_frame_sky_probes(SkyState& sky, GpuContext& g, void* probe_ptr, const PC& pc, const WorldStore& store,
                          const SkyMaterials& materials);

// What the render's sky step reads besides the sky state and its switches.
struct SkySources {
    bool tick_due = false;  // the fixed step has a tick due this frame
    bool paused = false;
    int32_t tick = 0;
    const uint32_t* cells = nullptr;   // the read-back window, null before the first read-back
    int32_t cells_x = 0, cells_y = 0;  // its origin
    SkyMaterials materials;
    EntityRuntime* world = nullptr;  // null without an entity world
    std::mt19937* rng = nullptr;     // the engine's shared random engine
    const Wak* wak = nullptr;        // the weather configuration's archive; may be null
};

// Time of day, weather and sky grid of this render into the sky state; the
// fraction of the day the sky shows.
double run_sky_frame(SkyState& sky, const SkySources& src, const SkySwitches& switches);

}  // namespace kr
