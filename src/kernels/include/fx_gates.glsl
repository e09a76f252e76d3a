#ifndef KR_FX_GATES_GLSL
#define KR_FX_GATES_GLSL
// The effect kernels' gates (gpu/fx_gates.h holds the same numbers for the
// host): the group counts of the projectile and effect kernels that run only
// while they have work, four words each (the counts, then a spare word), in
// work63 from kWork63FxGates. Two sets take turns by the parity of the ticks
// done (pc.frame): a kernel opens the gate of a kernel after it in this frame
// in the current set, and of the next tick in the other, which the host
// closes at the start of each tick's effects. Paused frames close nothing, so
// what a tick opened stays open until the next tick. The host runs a kernel
// without its gate in a frame with requests or uploads for it.
//   set + 0   proj_spawn: queued triggers
//   set + 4   proj_step's gathering pass: a launch, or live slots last tick
//   set + 8   fx_anims: a launch or a step, or something it drew last frame
//   set + 12  particle_req: particles that claimed cells last frame
//   set + 16  fx_particles: the frame's particle requests, or live records
// After the two sets, proj_step's records pass: the gathering found live slots.
#include "work63_layout.glsl"

const uint kFxGateWords = 4u;
const uint kFxGateSpawn = 0u;
const uint kFxGateGather = 1u;
const uint kFxGateAnims = 2u;
const uint kFxGateSettle = 3u;
const uint kFxGateParticles = 4u;
const uint kFxGatesPerSet = 5u;
const uint kFxGateRecords = kWork63FxGates + 2u * kFxGatesPerSet * kFxGateWords;
// The groups of fx_anims and fx_particles, whose lanes walk their records in
// strides: a CPU driver pays for every group dispatched.
const uint kFxAnimGroups = 2u;       // 128 lanes over the 1,023 effect-animation instances
const uint kFxParticleGroups = 16u;  // 1,024 lanes over the 16,384 ring records

// The gate of `kind` in this tick's set, or in the next tick's.
uint fx_gate(uint kind, bool next)
{
    uint set = (uint(pc.frame) + (next ? 1u : 0u)) & 1u;
    return kWork63FxGates + (set * kFxGatesPerSet + kind) * kFxGateWords;
}
#endif
