/*
 * Resets only the count through the mapped pointer; old entries stay until overwritten.
 */
#include "core/stages/particle_requests.h"

#include "gpu/gpu_buffers.h"
#include "spells/particle_request.h"

namespace kr {

void start_particle_requests(const MappedBuffers& mapped) {
    if (mapped.partReqPtr) static_cast<ParticleRequests*>(mapped.partReqPtr)->count = 0;
}

}  // namespace kr
