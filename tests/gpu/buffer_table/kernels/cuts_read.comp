#version 450
// Copies the world-cut count and the last record through binding 55 into
// binding 53.
#include "world_cuts.glsl"
#include "bind/worldCuts.glsl"
#include "bind/probe.glsl"

layout(local_size_x = 1) in;

void main()
{
    uint n = worldCuts[kCutsCount];
    probe[0] = n;
    for (uint i = 0u; i < kCutRecordWords; ++i)
        probe[1u + i] = n == 0u ? 0u : worldCuts[kCutsHeaderWords + (n - 1u) * kCutRecordWords + i];
}
