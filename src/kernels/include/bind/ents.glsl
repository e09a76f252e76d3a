#ifndef KR_BIND_ENTS
#define KR_BIND_ENTS
#include "entity_state.glsl"
layout(std430, set = 0, binding = 22) buffer EntsBuf { Ent ents[]; };
#endif
