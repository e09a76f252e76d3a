#ifndef KR_BIND_RIGID_BODIES_AUX
#define KR_BIND_RIGID_BODIES_AUX
layout(std430, set = 0, binding = 32) buffer RigidBodiesAuxBuf { uint rigidBodiesAux[]; };
#endif
