#version 450
// Kernel "sprites": draws the sprite instances into the three sprite layers
// (sprite_layers.glsl), one group per instance, its kLanes invocations striding
// over the image's pixels that fall inside the window. Three dispatches:
//   pass_ 2  depth: every opaque pixel takes the cell's depth key (atomicMin)
//   pass_ 0  colour: the pixels that hold their cell's key write spriteLayer0
//   pass_ 1  light: additive pixels (alpha byte 3, premultiplied) in front of
//            their cell's opaque pixel add into spriteLayer2
// An instance follows its slot: drawn at the slot's position less the origin,
// mirrored while the slot faces left, the walk image while the slot moved
// since the last tick (the position ents_prev kept in work63), else the stand
// image; a non-zero animation block replaces both. Only slots in use
// (control word 3) are drawn; flag 8 hides a slot, and for creatures flag
// 4096 too; ex10.w, the blink-hidden amount, fades it.
#include "common.glsl"
#include "pc.glsl"
#include "bind/ents.glsl"
#include "bind/ctrl.glsl"
#include "ctrl_record.glsl"
#include "entity_table.glsl"
#include "bind/entTex.glsl"
#include "work63_layout.glsl"
#include "sprite_layers.glsl"
#include "sprite_record.glsl"

// One SIMD row of lanes: lavapipe runs the whole kernel for every lane of a
// group, so a small group pays the per-instance work once and loops over
// the pixels instead.
const uint kLanes = 8u;
layout(local_size_x = kLanes, local_size_y = 1, local_size_z = 1) in;

const int kPassDepth = 2;
const int kPassColour = 0;
const int kPassLight = 1;
const uint kAdditiveAlpha = 3u;

bool slot_moved(uint slot, vec2 at)
{
    uint b = kWork63EntPrev + slot * kWork63EntPrevWords;
    if (work63[b + 7u] == 0u)
        return false;
    return any(notEqual(vec2(uintBitsToFloat(work63[b]), uintBitsToFloat(work63[b + 1u])), at));
}

bool slot_hidden(ivec4 st)
{
    bool creature = st.x >= kEntWalker && st.x <= kEntPlayer;
    return (st.w & kEntFreed) != 0 || (creature && (st.w & kEntHiddenCreature) != 0);
}

// Walking and flying creatures keep their liquid drag in ex10.w; only the
// other kinds are faded by it.
float slot_fade(ivec4 st, float amount)
{
    bool drag_lane = st.x == kEntWalker || st.x == kEntFlyer;
    return drag_lane ? 0.0 : clamp(amount, 0.0, 1.0);
}

// Where an instance's image lands this tick: image pixel lo + (p mod span.x,
// p div span.x) goes to window column first.x + dir * u.x, row first.y + u.y.
struct Placed {
    ivec2 first, lo, span;
    int dir;
    uint frame_base;
    int width;
};

// The window cell and atlas texel of the instance's p-th pixel inside the window.
bool placed_texel(Placed pl, uint p, out uint cell, out uint texel)
{
    // Float division: lavapipe has no vector integer division. Exact while
    // p stays far below 2^22, which the 512 x 512 frame limit ensures.
    int row = int((float(p) + 0.5) / float(pl.span.x));
    ivec2 u = pl.lo + ivec2(int(p) - row * pl.span.x, row);
    uint src = pl.frame_base + uint(u.y * pl.width + u.x);
    cell = cell_index(ivec2(pl.first.x + pl.dir * u.x, pl.first.y + u.y));
    texel = 0u;
    if (src >= uint(entTex.length()))
        return false;
    texel = entTex[src];
    return true;
}

uint opacity_of(uint texel, float keep) { return uint(float(texel >> 24) * keep) >> 2; }

void main()
{
    uint instance = gl_WorkGroupID.x;
    if (instance >= uint(pc.ent_count) || !sprite_record_exists(instance))
        return;
    SpriteRecord r = sprite_record(instance);
    if (r.slot < 0 || uint(r.slot) >= min(ctrl[kCtrlEntitySlots], kEntitySlots))
        return;
    uint slot = uint(r.slot);
    vec4 a = ents[slot].a;
    ivec4 st = ents[slot].st;
    if (slot_hidden(st))
        return;
    float fade = slot_fade(st, ents[slot].ex10.w);
    if (fade >= 1.0)
        return;

    SpriteImage image = sprite_has_anim(r.anim) ? sprite_anim_image(r.anim, pc.frame)
                      : slot_moved(slot, a.xy)  ? sprite_still_image(r.walk, pc.frame)
                                                : sprite_still_image(r.stand, pc.frame);
    if (image.size.x < 1 || image.size.y < 1)
        return;
    bool mirrored = st.y == -1;

    // Image column u lands on window column first.x + u (mirrored: first.x -
    // u), row v on first.y + v. Clip the image to the window first.
    ivec2 at = ivec2(floor(a.xy)) - ivec2(pc.view_x, pc.view_y);
    ivec2 first = ivec2(mirrored ? at.x + r.origin.x - 1 : at.x - r.origin.x, at.y - r.origin.y);
    int dir = mirrored ? -1 : 1;
    ivec2 lo = ivec2(0), hi = image.size;  // image pixels [lo, hi) inside the window
    if (mirrored) {
        lo.x = max(lo.x, first.x - int(kGridW) + 1);
        hi.x = min(hi.x, first.x + 1);
    } else {
        lo.x = max(lo.x, -first.x);
        hi.x = min(hi.x, int(kGridW) - first.x);
    }
    lo.y = max(lo.y, -first.y);
    hi.y = min(hi.y, int(kGridH) - first.y);
    ivec2 span = hi - lo;
    if (span.x <= 0 || span.y <= 0)
        return;

    Placed pl;
    pl.first = first;
    pl.lo = lo;
    pl.span = span;
    pl.dir = mirrored ? -1 : 1;
    pl.frame_base = image.offset + image.frame * uint(image.size.x * image.size.y);
    pl.width = image.size.x;
    uint key = sprite_depth_key(r.z, instance);
    float keep = 1.0 - fade;
    uint count = uint(span.x * span.y);
    // One loop per phase: lavapipe steps through every instruction of a loop
    // body even where no lane takes it, but skips a loop that no lane enters.
    if (pc.pass_ == kPassDepth) {
        for (uint p = gl_LocalInvocationIndex; p < count; p += kLanes) {
            uint i, texel;
            if (placed_texel(pl, p, i, texel) && (texel >> 24) != kAdditiveAlpha && opacity_of(texel, keep) != 0u)
                atomicMin(spriteLayer1[i], key);
        }
    } else if (pc.pass_ == kPassColour) {
        for (uint p = gl_LocalInvocationIndex; p < count; p += kLanes) {
            uint i, texel;
            if (!placed_texel(pl, p, i, texel) || (texel >> 24) == kAdditiveAlpha || spriteLayer1[i] != key)
                continue;
            uint opacity = opacity_of(texel, keep);
            if (opacity != 0u)
                atomicMax(spriteLayer0[i], sprite_word(texel, opacity, false));
        }
    } else if (pc.pass_ == kPassLight) {
        for (uint p = gl_LocalInvocationIndex; p < count; p += kLanes) {
            uint i, texel;
            if (!placed_texel(pl, p, i, texel) || (texel >> 24) != kAdditiveAlpha || key >= spriteLayer1[i])
                continue;
            vec3 rgb = vec3(uvec3(texel >> 16, texel >> 8, texel) & 0xFFu) * keep;
            uvec3 v = uvec3(rgb + 0.5);
            sprite_light_add(i, (v.r << 16) | (v.g << 8) | v.b);
        }
    }
}
