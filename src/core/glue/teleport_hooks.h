#pragma once
// The teleport effects' world: the cell probes of one GPU submission, the world
// mask, the areas' pixel scenes and the biomes; also the core's forwards of the
// probes and of the partly loaded pixel scene test.
#include "core/stages/world_streaming.h"

namespace kr {

class MaterialTable;
struct AudioState;
struct CoreCallbacks;
struct EntityWorldState;
struct GpuContext;
struct MappedBuffers;
struct PC;
struct WorldState;

struct TeleportSources {
    EntityWorldState& entities;
    const MaterialTable& materials;
    WorldState& world;
    GpuContext& g;
    const MappedBuffers& mapped;
    const PC& frame_pc;  // the frame's push constants, which the probe kernel takes
    TeleportTargets player;
    AudioState* audio = nullptr;  // null: silent
};

void attach_teleport_hooks(const TeleportSources& s, CoreCallbacks& callbacks);

}  // namespace kr
