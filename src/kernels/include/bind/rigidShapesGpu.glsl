#ifndef KR_BIND_RIGID_SHAPES_GPU
#define KR_BIND_RIGID_SHAPES_GPU
layout(std430, set = 0, binding = 30) buffer RigidShapesGpuBuf { uint rigidShapesGpu[]; };
#endif
