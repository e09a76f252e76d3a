#ifndef KR_PROJECTILE_TARGETS_GLSL
#define KR_PROJECTILE_TARGETS_GLSL
// The targets of this tick's projectiles in the work63 region kWork63Targets:
// word 0 the entry count, then one entry per entity slot a projectile can hit
// (a live creature or a damageable prop that is not hidden), in any order:
//   0  the GPU entity slot, bit 31 set for a creature (homing targets)
//   1  herd id (int)
//   2..5  the box in world cells: min x, min y, max x, max y (float bits)
//   6, 7  the position (float bits)
// Include after work63_layout.glsl.
const uint kTargetCreature = 1u << 31;

struct Target {
    uint slot;
    bool creature;
    int herd;
    vec2 lo, hi;
    vec2 pos;
};

uint target_word(uint i) { return kWork63Targets + 4u + i * kWork63TargetWords; }

Target read_target(uint i)
{
    uint w = target_word(i);
    uint s = work63[w];
    return Target(s & ~kTargetCreature, (s & kTargetCreature) != 0u, int(work63[w + 1u]),
                  vec2(uintBitsToFloat(work63[w + 2u]), uintBitsToFloat(work63[w + 3u])),
                  vec2(uintBitsToFloat(work63[w + 4u]), uintBitsToFloat(work63[w + 5u])),
                  vec2(uintBitsToFloat(work63[w + 6u]), uintBitsToFloat(work63[w + 7u])));
}
#endif
