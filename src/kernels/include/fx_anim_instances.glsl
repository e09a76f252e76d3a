#ifndef KR_FX_ANIM_INSTANCES_GLSL
#define KR_FX_ANIM_INSTANCES_GLSL
// The effect-animation instances in the effect control words fxCtl (binding
// 38): word 4 counts the instances ever written; instance i is the record
// (i mod kFxAnimInstances) of four words from word 8: position x, y (float
// bits), effect-animation index, start tick. The ring caps them: a new
// instance replaces the oldest. proj_spawn and proj_step write them,
// fx_anims draws them (proj_step numbers its own in slot order). Include
// after bind/fxCtl.glsl.
const uint kFxAnimCountWord = 4u;
const uint kFxAnimFirstWord = 8u;
const uint kFxAnimWords = 4u;
const uint kFxAnimInstances = (kFxControlWords - kFxAnimFirstWord) / kFxAnimWords;  // 1,023

// Instance number i (its place in the ring is i mod kFxAnimInstances).
void write_fx_anim_at(uint i, vec2 pos, int anim, int tick)
{
    uint w = kFxAnimFirstWord + (i % kFxAnimInstances) * kFxAnimWords;
    fxCtl[w] = floatBitsToUint(pos.x);
    fxCtl[w + 1u] = floatBitsToUint(pos.y);
    fxCtl[w + 2u] = uint(anim);
    fxCtl[w + 3u] = uint(tick);
}

void write_fx_anim(vec2 pos, int anim, int tick)
{
    write_fx_anim_at(atomicAdd(fxCtl[kFxAnimCountWord], 1u), pos, anim, tick);
}
#endif
