#pragma once
// The scripts' particles (GameCreateParticle, GameCreateCosmeticParticle) into
// the frame's particle requests, and the fx event writer's upload into fxState.
#include <random>

namespace kr {

class MaterialTable;
struct EntityHostHooks;
struct FxHostState;
struct GpuWriteContext;
struct GpuBuffer;
struct MappedBuffers;

struct ParticleSources {
    FxHostState& fx;
    const MappedBuffers& mapped;     // the particle requests
    const MaterialTable* materials;  // null: no material is known
    std::mt19937& rng;               // the engine's shared generator
    GpuWriteContext& upload;         // the frame's batched writes
    GpuBuffer& fx_state;             // binding 36
};

void attach_particle_hooks(const ParticleSources& s, EntityHostHooks& hooks);

}  // namespace kr
