#version 450
// Runs groups of 2,048 invocations, twice what lavapipe allows a group.
layout(local_size_x = 64, local_size_y = 32, local_size_z = 1) in;
layout(std430, set = 0, binding = 0) buffer B0 { uint b0[]; };

void main() { b0[gl_LocalInvocationIndex] = 1u; }
