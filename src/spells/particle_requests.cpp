/*
 * Packs a writer's launch into the fixed request layout and appends it to the frame's list while
 * there is room.
 */
#include "spells/particle_requests.h"

#include <algorithm>

namespace kr {

bool append_particle_request(ParticleRequests* list, const ParticleRequest& request) {
    // Tested before the write, so the count stops at 1,024 and cannot index past the array.
    if (!list || list->count >= kParticleRequestsMax) return false;
    list->requests[list->count++] = request;
    return true;
}

ParticleRequest pack_particle_request(const ParticleLaunch& s) {
    ParticleRequest r;
    r.x = float(s.x);
    r.y = float(s.y);
    r.vx = float(s.vx);
    r.vy = float(s.vy);
    r.lifetime = s.lifetime;
    r.gravity = s.gravity;
    r.airflow_force = s.airflow_force;
    r.airflow_scale = s.airflow_scale;
    r.colour = (s.colour & kParticleColourMask) |
               (s.kind == particle_kind::emitted ? kParticleEmittedBit : kParticleNotEmittedBit);
    r.kind = s.kind;
    r.material = s.material;
    // The collision, forced and fade bits are set when the launch turns them off, so a default
    // launch packs to 0. Alpha 200 stores 55 in bits 8-15.
    r.flags = (s.collides ? 0u : particle_flag::no_cell_collision) | (s.forced ? 0u : particle_flag::not_forced) |
              (s.glows ? particle_flag::glows : 0u) | (s.fades ? 0u : particle_flag::no_fade) |
              ((255u - std::min(s.alpha, 255u)) << particle_flag::transparency_shift);
    return r;
}

void push_particle_request(ParticleRequests* list, const ParticleLaunch& launch) {
    append_particle_request(list, pack_particle_request(launch));
}

}  // namespace kr
