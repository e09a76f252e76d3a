#ifndef KR_BIND_PART_REQ
#define KR_BIND_PART_REQ
#include "particle_request.glsl"
layout(std430, set = 0, binding = 51) buffer PartReq {
    uint partReqCount;
    uint partReqZero[3];
    ParticleRequest partReqs[kParticleRequestsMax];
};
#endif
