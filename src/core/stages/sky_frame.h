#pragma once
// The sky's two steps of the frame: "sky probes" before the far blocks asks
// the terrain kernel about the blocks the last grid queued, and the render's
// sky step advances the time of day and the weather and computes the grid.
#include "core/stages/weather.h"

namespace kr {

class Wak;
struct CoreSwitches;
struct EntityWorldState;
struct FrameClock;
struct GpuContext;
struct MaterialState;
struct ReadBacks;
struct RenderInputs;
struct SkyState;
struct WorldStore;
struct PC;

// The sky switches, parsed once.
struct SkySwitches {
    WeatherSwitches weather;
    bool open = false;   // KR_SKYOPEN
    bool print = false;  // KR_SKYGRID
};
SkySwitches sky_switches(const CoreSwitches& sw);

// Today's date in local time.
CalendarDate local_date();

// The frame's "sky probes", through the probe buffer and the terrain kernel at
// the last pushed PC; stored cells of the world store replace generated answers.
void run_sky_probes_step(SkyState& sky, GpuContext& g, void* probe_ptr, const PC& pc, const WorldStore& store,
                         const MaterialState& materials);

// What the render's sky step reads besides the sky state.
struct SkySources {
    const FrameClock& clock;
    const ReadBacks& reads;
    const MaterialState& materials;
    EntityWorldState& entities;  // the entity world and the shared random engine
    const Wak* wak;              // the weather configuration's archive; may be null
    const SkySwitches& switches;
};

// Time of day, weather and sky grid of this render into the render's inputs.
void run_sky_step(SkyState& sky, const SkySources& src, RenderInputs& ri);

}  // namespace kr
