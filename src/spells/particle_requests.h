#pragma once
// Writers of the frame's particle requests (partReq): requests append while
// the list holds fewer than 1,024; the engine core empties it each frame.
#include <cstdint>

#include "spells/particle_request.h"

namespace kr {

// One request in the writers' terms, before it is packed into lanes.
struct ParticleLaunch {
    double x = 0, y = 0;
    double vx = 0, vy = 0;  // per tick
    float lifetime = 0;     // ticks
    float gravity = 0;      // per tick squared
    uint32_t colour = 0;    // 0xRRGGBB; the bits above are ignored
    int32_t kind = 0;       // particle_kind
    int32_t material = 0;
    bool collides = true;  // with the cells
    bool forced = true;    // created even where there is no room
    uint32_t alpha = 255;  // values above 255 count as 255
    bool glows = false;
    bool fades = true;  // with its lifetime
    float airflow_force = 0;
    float airflow_scale = 0;
};

// Appends a packed request; false, with nothing written, when the list is
// null (not mapped) or full.
bool append_particle_request(ParticleRequests* list, const ParticleRequest& request);

// The request of the launch, packed: the kind's colour bit and the flag word.
ParticleRequest pack_particle_request(const ParticleLaunch& launch);

// Packs and appends; nothing when the list is null or full.
void push_particle_request(ParticleRequests* list, const ParticleLaunch& launch);

}  // namespace kr
