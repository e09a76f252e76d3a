#pragma once
// The sky's two frame sections over the engine's state: "sky probes" before
// the far blocks, and the render's sky step into the render's inputs.
namespace kr {

class Wak;
struct EntityWorldState;
struct FrameClock;
struct GpuContext;
struct MaterialState;
struct PC;
struct ReadBacks;
struct RenderInputs;
struct SkyState;
struct SkySwitches;
struct WorldStore;

void sky_probes_stage(SkyState& sky, GpuContext& g, void* probe_ptr, const PC& pc, const WorldStore& store,
                      const MaterialState& materials);

// Time of day, weather and sky grid of this render into the render's inputs.
void sky_stage(SkyState& sky, const FrameClock& clock, const ReadBacks& reads, const MaterialState& materials,
               EntityWorldState& entities, const Wak* wak, const SkySwitches& switches, RenderInputs& ri);

}  // namespace kr
