/*
 * Carries script particles into the mapped request buffer and fx event bytes into the fx state
 * buffer. The two script hooks share one set of targets and differ only in the particle function
 * they call.
 */
#include "core/glue/particle_hooks.h"

#include "entities/entity_host_hooks.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_write.h"
#include "spells/fx_host_state.h"
#include "spells/game_particles.h"

namespace kr {

void attach_particle_hooks(const ParticleSources& s, EntityHostHooks& hooks) {
    GpuWriteContext& upload = s.upload;
    GpuBuffer& fx_state = s.fx_state;
    // Captures the upload context and the buffer themselves, not the sources struct, which may
    // therefore be a temporary; the two must outlive the writer.
    s.fx.events.write_fx_state = [&upload, &fx_state](uint64_t offset, const void* bytes, size_t size) {
        gpu_write(upload, fx_state, offset, bytes, size);
    };
    // Must come before the targets below, which are built from this pointer.
    s.fx.requests = static_cast<ParticleRequests*>(s.mapped.partReqPtr);
    // Each hook keeps its own copy of the targets after this function returns, while the generator
    // stays shared through its address, so both draw from one random sequence.
    const ParticleTargets targets{s.fx.requests, s.materials, &s.rng};
    hooks.create_particle = [targets](const std::string& material, double x, double y, int count, double vx, double vy,
                                      bool flag_a, bool flag_b, bool randomize) {
        game_create_particle(targets, material, x, y, count, vx, vy, flag_a, flag_b, randomize);
    };
    hooks.create_cosmetic_particle = [targets](const std::string& material, double x, double y, int count, double vx,
                                               double vy, unsigned colour, double lifetime_min, double lifetime_max,
                                               bool flag_a, bool flag_b, bool randomize, double ignored,
                                               double gravity) {
        game_create_cosmetic_particle(targets, material, x, y, count, vx, vy, colour, lifetime_min, lifetime_max,
                                      flag_a, flag_b, randomize, ignored, gravity);
    };
}

}  // namespace kr
