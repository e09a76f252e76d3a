#ifndef KR_MOVEMENT_RULES_GLSL
#define KR_MOVEMENT_RULES_GLSL
// What the movement kernels decide a pair by: the movement fields of its two
// materials' records, the pair's random word, and for the vertical pairs
// nothing else. Include after material_record.glsl.
#include "cell_state.glsl"
#include "intent_word.glsl"

bool is_fluid_space(uint k) { return k == kKindEmpty || k == kKindGas || k == kKindFire; }
bool is_gaseous(uint k) { return k == kKindGas || k == kKindFire; }
bool is_falling(uint k) { return k == kKindLiquid || k == kKindPowder; }

// What movement reads of the record of a pair's material, in two reads: a CPU
// driver runs every branch of a kernel, and each read of a buffer costs it
// a loop over the invocations, so every field comes from these two.
struct Mover {
    uint kind;
    float density;
    float gravity;    // liquid gravity
    uint viscosity;
    float flow;       // flow speed
    uint gas;         // gas speed bytes
};

Mover mover_of(uint m)
{
    uvec4 r0 = mat_record(m, 0u);
    uvec4 r1 = mat_record(m, 1u);
    return Mover(r0.y & kKindMask, uintBitsToFloat(r0.z), uintBitsToFloat(r0.w), r1.x & 0xFFFFu,
                 uintBitsToFloat(r1.z), r1.w);
}

// Whether the pair being decided may change in some pass of this kind: it
// drew a roll that could succeed. Cleared before each pair.
bool may_change = false;

// Chance p in [0, 1] against 16 bits of the pair's random word.
bool roll(uint h, float p)
{
    may_change = may_change || p > 0.0;
    return float(h & 0xFFFFu) < p * 65536.0;
}

// Whether a falling cell of the given density may move into a cell of kind
// ko and density od.
bool can_enter(float density, uint ko, float od)
{
    return is_fluid_space(ko) || (ko == kKindLiquid && density > od);
}
// The same for a cell of material o, with one read of its record.
bool can_enter(float density, uint o)
{
    uvec4 r0 = mat_record(o, 0u);
    return can_enter(density, r0.y & kKindMask, uintBitsToFloat(r0.z));
}
bool can_enter(Mover m, Mover o) { return can_enter(m.density, o.kind, o.density); }

float fall_chance(Mover m) { return clamp(m.gravity * 2.0, 0.125, 1.0); }
float gas_chance(Mover m, uint which)
{
    return float(m.gas & 0xFFu) * float((m.gas >> (8u * which)) & 0xFFu) / 10000.0;
}

// A vertical pair: a the upper cell, b the lower.
uint vertical(Mover a, Mover b, uint h)
{
    if (is_falling(a.kind) && can_enter(a, b))
        return roll(h, is_fluid_space(b.kind) ? fall_chance(a) : 0.5) ? kIntentSwap : 0u;
    if (is_gaseous(b.kind) && a.kind == kKindEmpty)
        return roll(h, gas_chance(b, 1u)) ? kIntentSwap : 0u;
    if (is_gaseous(a.kind) && is_gaseous(b.kind) && b.density < a.density)
        return roll(h, 0.5) ? kIntentSwap : 0u;
    // Gases sink only as a slow drift; buoyancy carries them up.
    if (is_gaseous(a.kind) && b.kind == kKindEmpty)
        return roll(h, gas_chance(a, 3u) * 0.125) ? kIntentSwap : 0u;
    return 0u;
}

// Whether the tile of a pair decided as `word` runs the next passes: it drew
// a roll with a chance above 0, turned a liquid round or holds a gas or fire,
// which may drift where no short pair lets it.
bool pair_may_change(uint word, Mover a, Mover b)
{
    return may_change || word != 0u || is_gaseous(a.kind) || is_gaseous(b.kind);
}

// One step of a cell's lifetime `life` (0: it has none, and nothing
// happens); false when it has none. A cell whose lifetime runs out turns to
// air.
bool age_cell(uint life, inout uint cell, inout uvec2 ext)
{
    if (life == 0u)
        return false;
    uint left = ext_lifetime(ext);
    left = (left == 0u ? min(life, 0xFFFFu) : left) - 1u;
    if (left == 0u) {
        cell = 0u;
        ext = uvec2(0u);
    } else {
        ext = ext_with_lifetime(ext, left);
    }
    return true;
}
#endif
