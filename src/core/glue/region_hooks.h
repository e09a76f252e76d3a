#pragma once
// The region streaming's hooks over the engine: the pool uploads, the region
// switch (its table upload, last frame's cell read-back, the world store and
// the spawn queue) and the clock reset after a long switch.
#include "core/stages/world_streaming.h"
#include "world/region_streaming.h"

namespace kr {

struct WorldState;
struct FrameState;
struct GpuContext;
struct MappedBuffers;
class EntityRuntime;

void attach_region_hooks(WorldState& world, FrameState& frame, GpuContext& g, const MappedBuffers& mapped,
                         EntityRuntime* entities);

// The hooks of one teleport over a world with a generator and a residency:
// the region planned and packed at once, and the player moved with it.
TeleportHooks teleport_hooks_over(WorldState& world, const TeleportTargets& targets);

}  // namespace kr
