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
//
// Then the sprite particles that follow the ring: a record with a picture
// (an effect-animation record) shows frame (age / its frame time) mod its
// frames, scaled and turned about the picture's hotspot, which sits on the
// record's position, its texels tinted by the record's colour. A negative x
// scale draws it behind the world: only on cells without material. A
// particle covers at most kSpriteMaxExtent cells each way of its position.
//
// It runs over its gate (fx_gates.glsl) while an instance or flare it drew
// may show again, after a launch or a step, or with the host's uploads.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/fxTables.glsl"
#include "bind/fxTex.glsl"
#include "bind/fxCtl.glsl"
#include "bind/fxState.glsl"
#include "cell_state.glsl"
#include "flare_record.glsl"
#include "fx_anim_instances.glsl"
#include "sprite_layers.glsl"
#include "fx_gates.glsl"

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

// Draws the flare and ages it; true while it has frames left.
bool draw_flare(uint flare)
{
    uint base = flare * kFlareRecordWords;
    if (base + kFlareRecordWords > uint(fxFlares.length()) || int(flare_word(flare, kFlareWordSprite)) != kFlareSprite)
        return false;
    int age = int(flare_word(flare, kFlareWordAge));
    int lifetime = int(flare_word(flare, kFlareWordLifetime));
    if (age < 0 || age >= lifetime)
        return false;
    fxFlares[base + kFlareWordAge] = uint(age + 1);
    bool lasts = age + 1 < lifetime;
    float radius = min(uintBitsToFloat(flare_word(flare, kFlareWordRadius)), kFlareMaxRadius);
    float intensity = uintBitsToFloat(flare_word(flare, kFlareWordIntensity));
    if (!(radius > 0.0) || !(intensity > 0.0))
        return lasts;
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
    return lasts;
}

const float kSpriteMaxExtent = 64.0;

// The byte at `shift` of a texel times that of the tint, rounded, 0..255.
uint tinted(uint texel, uint tint, uint shift)
{
    return (((texel >> shift) & 0xFFu) * ((tint >> shift) & 0xFFu) + 127u) / 255u;
}

void draw_sprite_particle(uint k)
{
    uint rec = kFlareRingRecords + k;
    if ((rec + 1u) * kFlareRecordWords > uint(fxFlares.length()))
        return;
    uint colour = flare_word(rec, kSpriteWordColour);
    int anim = int(flare_word(rec, kFlareWordSprite));
    float sx = uintBitsToFloat(flare_word(rec, kSpriteWordScaleX));
    float sy = uintBitsToFloat(flare_word(rec, kSpriteWordScaleY));
    bool behind = sx < 0.0;
    sx = abs(sx);
    if ((colour >> 24) == 0u || anim < 0 || uint(anim) >= kEffectAnimRecords || !(sx > 0.0) || !(sy > 0.0))
        return;
    uvec4 r0 = anim_row(uint(anim), 0u);
    ivec2 size = ivec2(r0.yz);
    if (size.x <= 0 || size.y <= 0)
        return;
    int wait = max(int(anim_row(uint(anim), 1u).x), 1);
    int age = max(int(flare_word(rec, kFlareWordAge)), 0);
    uint frame = uint((age / wait) % max(int(r0.w), 1));
    vec2 pivot = uintBitsToFloat(anim_row(uint(anim), 3u).zw);
    float turn = uintBitsToFloat(flare_word(rec, kSpriteWordRotation));
    float c = cos(turn), s = sin(turn);
    vec2 at = uintBitsToFloat(uvec2(flare_word(rec, 0u), flare_word(rec, 1u))) - vec2(pc.view_x, pc.view_y);
    // The turned picture's bounding box, cut to the extent and the window.
    vec2 scale = vec2(sx, sy);
    vec2 lo = vec2(1e9), hi = vec2(-1e9);
    for (int corner = 0; corner < 4; ++corner) {
        vec2 p = (vec2(corner & 1, corner >> 1) * vec2(size) - pivot) * scale;
        vec2 q = vec2(c * p.x - s * p.y, s * p.x + c * p.y);
        lo = min(lo, q);
        hi = max(hi, q);
    }
    lo = max(lo, vec2(-kSpriteMaxExtent));
    hi = min(hi, vec2(kSpriteMaxExtent));
    ivec2 from = ivec2(clamp(floor(at + lo), vec2(0.0), vec2(kGridW, kGridH)));
    ivec2 to = ivec2(clamp(ceil(at + hi), vec2(0.0), vec2(kGridW, kGridH)));
    uint base = r0.x + frame * uint(size.x * size.y);
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x) {
            vec2 d = vec2(x, y) + 0.5 - at;
            ivec2 u = ivec2(floor(vec2(c * d.x + s * d.y, c * d.y - s * d.x) / scale + pivot));
            if (any(lessThan(u, ivec2(0))) || any(greaterThanEqual(u, size)))
                continue;
            uint src = base + uint(u.y * size.x + u.x);
            if (src >= uint(fxTex.length()))
                continue;
            uint texel = fxTex[src];
            uint opacity = tinted(texel, colour, 24u) >> 2;
            if (opacity == 0u || (behind && cell_material(cells[cell_index(ivec2(x, y))]) != 0u))
                continue;
            uint rgb = tinted(texel, colour, 16u) << 16 | tinted(texel, colour, 8u) << 8 | tinted(texel, colour, 0u);
            atomicMax(spriteLayer0[cell_index(ivec2(x, y))], sprite_word(rgb, opacity, false));
        }
}

void main()
{
    uint lanes = gl_NumWorkGroups.x * gl_WorkGroupSize.x;
    uint instances = min(fxCtl[kFxAnimCountWord], kFxAnimInstances);
    uint strides = (kFxAnimInstances + lanes - 1u) / lanes;
    uint lane = gl_GlobalInvocationID.x;
    bool lasts = false;  // something drawn may show next frame
    for (uint first = 0u; first < strides; first += 32u) {
        uint todo = 0u;
        for (uint k = 0u; k < 32u && first + k < strides; ++k) {
            uint i = lane + (first + k) * lanes;
            todo |= i < instances && shown_frame(i) >= 0 ? 1u << k : 0u;
        }
        lasts = lasts || todo != 0u;
        while (todo != 0u) {
            uint i = lane + (first + uint(findLSB(todo))) * lanes;
            todo &= todo - 1u;
            draw_instance(i, uint(shown_frame(i)));
        }
    }
    for (uint f = lane; f < kFlareRingRecords; f += lanes)
        lasts = draw_flare(f) || lasts;
    for (uint k = lane; k < kSpriteParticleRecords; k += lanes)
        draw_sprite_particle(k);
    // The host rewrites the sprite particles in each frame that has them.
    if (lasts)
        write_group_counts(fx_gate(kFxGateAnims, true), kFxAnimGroups);
}
