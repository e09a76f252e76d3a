#pragma once
// The particle requests (partReq, binding 51, mapped for the run): word 0 is
// the request count, set to 0 by the engine core at the start of each frame,
// then at most 1,024 requests of 48 bytes that particle_req turns into
// effect particles. kernels/include/particle_request.glsl holds the same
// layout for the kernels.
#include <cstddef>
#include <cstdint>

namespace kr {

inline constexpr uint32_t kParticleRequestsMax = 1024;  // writers skip a request from this count on

// ParticleRequest::kind
namespace particle_kind {
inline constexpr int32_t emitted = 1;  // a real particle of an emitter
inline constexpr int32_t visual = 2;   // visual particle of GameCreateParticle
inline constexpr int32_t cosmetic = 4;
inline constexpr int32_t emitted_cell = 5;  // material cell placed by an emitter
inline constexpr int32_t material = 6;      // material particle of GameCreateParticle
}  // namespace particle_kind

// ParticleRequest::colour above the 0xRRGGBB colour.
inline constexpr uint32_t kParticleColourMask = 0xffffff;
inline constexpr uint32_t kParticleNotEmittedBit = 1u << 24;  // every kind but 1
inline constexpr uint32_t kParticleEmittedBit = 1u << 26;     // kind 1

// ParticleRequest::flags
namespace particle_flag {
inline constexpr uint32_t no_cell_collision = 1;
inline constexpr uint32_t not_forced = 2;  // created only where there is room
inline constexpr uint32_t glows = 4;
inline constexpr uint32_t no_fade = 8;             // does not fade with its lifetime
inline constexpr uint32_t transparency_shift = 8;  // 255 minus the colour's alpha in bits 8-15
}  // namespace particle_flag

struct ParticleRequest {
    float x = 0, y = 0;
    float vx = 0, vy = 0;  // per tick
    float lifetime = 0;    // ticks
    float gravity = 0;     // per tick squared
    float airflow_force = 0;
    float airflow_scale = 0;
    uint32_t colour = 0;
    int32_t kind = 0;
    int32_t material = 0;
    uint32_t flags = 0;
};

struct ParticleRequests {
    uint32_t count;
    uint32_t zero[3];
    ParticleRequest requests[kParticleRequestsMax];
};

inline constexpr uint64_t kParticleRequestsBytes = sizeof(ParticleRequests);

static_assert(sizeof(ParticleRequest) == 48 && offsetof(ParticleRequest, lifetime) == 16);
static_assert(offsetof(ParticleRequest, colour) == 32 && offsetof(ParticleRequest, flags) == 44);
static_assert(offsetof(ParticleRequests, requests) == 16 && kParticleRequestsBytes == 49168);

}  // namespace kr
