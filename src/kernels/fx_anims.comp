#version 450
// Kernel "fx_anims": draws the effect-animation instances that proj_spawn and
// proj_step start (fx_anim_instances.glsl) into spriteLayer0, on ticks and on
// paused frames alike. An instance shows effect animation k
// (EffectAnimRecord k of FxTables: first pixel in the word pool, frame width
// and height, frame count, ticks per frame, words 0-4; its hotspot offset,
// words 14 and 15) from its start tick on, frame (tick - start) / ticks per
// frame, until the last frame has shown; the frames are stacked top to bottom
// in the pool, 0xAARRGGBB. The hotspot sits on the instance's position;
// additive animations (word 7 bit 3) draw glowing words. Lane L walks the
// instance slots L, L + lanes, ...: a mask of those showing, then a loop over
// its bits.
//
// Then the explosion flares of the flare ring (flare_record.glsl): a flare
// (sprite -1) whose age is below its lifetime draws a glowing disc of its
// radius and colour, brightest at its centre and fading with its age, and
// grows one older. Lane L walks the flares L, L + lanes, ...
#include "common.glsl"
#include "pc.glsl"
#include "bind/fxTables.glsl"
#include "bind/fxTex.glsl"
#include "bind/fxCtl.glsl"
#include "bind/fxState.glsl"
#include "flare_record.glsl"
#include "fx_anim_instances.glsl"
#include "sprite_layers.glsl"

KR_RECORD_GROUP

const uint kAnimAdditive = 8u;

uvec4 anim_row(uint anim, uint row) { return ft[kEffectAnimRow + kEffectAnimRows * anim + row]; }

// The frame instance i shows now, or -1.
int shown_frame(uint i)
{
    uint w = kFxAnimFirstWord + i * kFxAnimWords;
    uint anim = fxCtl[w + 2u];
    if (anim >= kEffectAnimRecords)
        return -1;
    uvec4 r0 = anim_row(anim, 0u);
    int age = pc.frame - int(fxCtl[w + 3u]);
    int wait = max(int(anim_row(anim, 1u).x), 1);
    if (r0.y == 0u || r0.z == 0u || age < 0 || age >= max(int(r0.w), 1) * wait)
        return -1;
    return age / wait;
}

void draw_instance(uint i, uint frame)
{
    uint w = kFxAnimFirstWord + i * kFxAnimWords;
    uint anim = fxCtl[w + 2u];
    uvec4 r0 = anim_row(anim, 0u);
    bool glowing = (anim_row(anim, 1u).w & kAnimAdditive) != 0u;
    vec2 hotspot = uintBitsToFloat(anim_row(anim, 3u).zw);
    ivec2 size = ivec2(r0.yz);
    vec2 at = uintBitsToFloat(uvec2(fxCtl[w], fxCtl[w + 1u])) - vec2(pc.view_x, pc.view_y) - hotspot;
    // The window cells under the frame, clipped as floats.
    ivec2 lo = ivec2(clamp(floor(at), vec2(0.0), vec2(kGridW, kGridH)));
    ivec2 hi = ivec2(clamp(ceil(at + vec2(size)), vec2(0.0), vec2(kGridW, kGridH)));
    uint base = r0.x + frame * uint(size.x * size.y);
    for (int y = lo.y; y < hi.y; ++y)
        for (int x = lo.x; x < hi.x; ++x) {
            ivec2 u = ivec2(floor(vec2(x, y) + 0.5 - at));
            if (any(lessThan(u, ivec2(0))) || any(greaterThanEqual(u, size)))
                continue;
            uint src = base + uint(u.y * size.x + u.x);
            if (src >= uint(fxTex.length()))
                continue;
            uint texel = fxTex[src];
            uint opacity = texel >> 26;
            if (opacity != 0u)
                atomicMax(spriteLayer0[cell_index(ivec2(x, y))], sprite_word(texel, opacity, glowing));
        }
}

// A flare's disc is cut at this radius, which bounds a lane's work.
const float kFlareMaxRadius = 128.0;

uint flare_word(uint flare, uint word) { return fxFlares[flare * kFlareRecordWords + word]; }

void draw_flare(uint flare)
{
    uint base = flare * kFlareRecordWords;
    if (base + kFlareRecordWords > uint(fxFlares.length()) || int(flare_word(flare, kFlareWordSprite)) != kFlareSprite)
        return;
    int age = int(flare_word(flare, kFlareWordAge));
    int lifetime = int(flare_word(flare, kFlareWordLifetime));
    if (age < 0 || age >= lifetime)
        return;
    fxFlares[base + kFlareWordAge] = uint(age + 1);
    float radius = min(uintBitsToFloat(flare_word(flare, kFlareWordRadius)), kFlareMaxRadius);
    float intensity = uintBitsToFloat(flare_word(flare, kFlareWordIntensity));
    if (!(radius > 0.0) || !(intensity > 0.0))
        return;
    float fade = 1.0 - float(age) / float(lifetime);
    uint rgb = flare_word(flare, kFlareWordColour) & 0xFFFFFFu;
    vec2 at = uintBitsToFloat(uvec2(flare_word(flare, 0u), flare_word(flare, 1u))) - vec2(pc.view_x, pc.view_y);
    ivec2 lo = ivec2(clamp(floor(at - radius), vec2(0.0), vec2(kGridW, kGridH)));
    ivec2 hi = ivec2(clamp(ceil(at + radius), vec2(0.0), vec2(kGridW, kGridH)));
    for (int y = lo.y; y < hi.y; ++y)
        for (int x = lo.x; x < hi.x; ++x) {
            float d = distance(vec2(x, y) + 0.5, at);
            // Intensity 3 (an alpha of 1) is fully opaque at the centre.
            float glow = clamp(intensity / 3.0 * (1.0 - d / radius) * fade, 0.0, 1.0);
            uint opacity = uint(round(glow * 63.0));
            if (opacity != 0u)
                atomicMax(spriteLayer0[cell_index(ivec2(x, y))], sprite_word(rgb, opacity, true));
        }
}

void main()
{
    uint lanes = gl_NumWorkGroups.x * gl_WorkGroupSize.x;
    uint instances = min(fxCtl[kFxAnimCountWord], kFxAnimInstances);
    uint strides = (kFxAnimInstances + lanes - 1u) / lanes;
    uint lane = gl_GlobalInvocationID.x;
    for (uint first = 0u; first < strides; first += 32u) {
        uint todo = 0u;
        for (uint k = 0u; k < 32u && first + k < strides; ++k) {
            uint i = lane + (first + k) * lanes;
            todo |= i < instances && shown_frame(i) >= 0 ? 1u << k : 0u;
        }
        while (todo != 0u) {
            uint i = lane + (first + uint(findLSB(todo))) * lanes;
            todo &= todo - 1u;
            draw_instance(i, uint(shown_frame(i)));
        }
    }
    for (uint f = lane; f < kFlareRingRecords; f += lanes)
        draw_flare(f);
}
