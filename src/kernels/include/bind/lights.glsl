#ifndef KR_BIND_LIGHTS
#define KR_BIND_LIGHTS
layout(std430, set = 0, binding = 45) buffer LightsBuf { uint lights[]; };
#endif
