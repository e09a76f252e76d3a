#pragma once
// The region streaming's hooks over the engine: the pool uploads, the region
// switch (its table upload, last frame's cell read-back, the world store and
// the spawn queue) and the clock reset after a long switch.
namespace kr {

struct WorldState;
struct FrameState;
struct GpuContext;
struct MappedBuffers;
class EntityRuntime;

void attach_region_hooks(WorldState& world, FrameState& frame, GpuContext& g, const MappedBuffers& mapped,
                         EntityRuntime* entities);

}  // namespace kr
