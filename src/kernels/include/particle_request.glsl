#ifndef KR_PARTICLE_REQUEST_GLSL
#define KR_PARTICLE_REQUEST_GLSL
// One request of partReq (binding 51), 48 bytes; spells/particle_request.h is
// the host's copy of the same layout.
struct ParticleRequest {
    vec2 pos;
    vec2 vel;  // per tick
    float lifetime;
    float gravity;
    float airflow_force;
    float airflow_scale;
    uint colour;  // 0xRRGGBB, kParticleNotEmittedBit or kParticleEmittedBit
    int kind;
    int material;
    uint flags;
};

const uint kParticleRequestsMax = 1024u;

const int kParticleEmitted = 1;
const int kParticleVisual = 2;
const int kParticleCosmetic = 4;
const int kParticleEmittedCell = 5;
const int kParticleMaterial = 6;

const uint kParticleColourMask = 0xffffffu;
const uint kParticleNotEmittedBit = 1u << 24;
const uint kParticleEmittedBit = 1u << 26;

const uint kParticleNoCellCollision = 1u;
const uint kParticleNotForced = 2u;
const uint kParticleGlows = 4u;
const uint kParticleNoFade = 8u;
const uint kParticleTransparencyShift = 8u;
#endif
