#ifndef KR_BIND_RIGID_BODIES
#define KR_BIND_RIGID_BODIES
layout(std430, set = 0, binding = 31) buffer RigidBodiesBuf { uint rigidBodies[]; };
#endif
