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
// A record that only follows its owner and keeps an angle (slot_turns) is
// drawn turned by ex7.x about the image's origin, a limb segment also
// stretched along its length (the image's x) by ex7.y: each cell of the
// turned image's box shows the nearest texel under its centre. At angle 0
// and stretch 1 that is the same drawing as the plain one.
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

// A record that only follows its owner (flag 64) and keeps an angle in ex7.x:
// a worm segment (its root slot + 1 in ex19.w), a limb segment (its stretch
// in ex7.y, above 0) or a spinning item (a body). A hovering item (flag 128)
// and a verlet point keep neither, and an angle that is no finite number
// turns nothing: those are drawn plain.
bool slot_turns(uint slot, ivec4 st)
{
    if ((st.w & kEntNotSelfMoving) == 0 || (st.w & kEntHovering) != 0)
        return false;
    float angle = ents[slot].ex7.x;
    if (isnan(angle) || isinf(angle))
        return false;
    if (st.x == kEntBody)
        return true;
    return st.x == kEntPart && (ents[slot].ex19.w > 0.0 || ents[slot].ex7.y > 0.0);
}

const float kMinStretch = 0.01;
const float kMaxStretch = 1024.0;

// How far a turning record is stretched along the image's x: a limb segment
// by ex7.y (kept to a range whose arithmetic stays finite), everything else
// not at all.
float slot_stretch(uint slot, ivec4 st)
{
    bool limb = st.x == kEntPart && ents[slot].ex19.w <= 0.0 && ents[slot].ex7.y > 0.0;
    return limb ? clamp(ents[slot].ex7.y, kMinStretch, kMaxStretch) : 1.0;
}

// A turned instance: window cell c shows the image point
// origin + T^-1 (c + 0.5 - pivot), T turning by the angle after stretching x
// (and mirroring it while the slot faces left), when that point lies on the
// image. The cells walked are the turned image's box inside the window.
struct Turned {
    vec2 pivot;   // window position of the image's origin: the corner of the slot's cell
    vec2 turn;    // cos, sin of the angle
    float inv_x;  // 1 / stretch, negated when mirrored
    vec2 origin;
    ivec2 lo, span;  // the box's first cell and size
    ivec2 size;      // the image's
    uint frame_base;
};

// The placement of an image turned by the angle and stretched along x; an
// empty span when none of it falls inside the window.
Turned turned_placement(ivec2 at, SpriteRecord r, SpriteImage image, float angle, float stretch, bool mirrored)
{
    Turned t;
    t.pivot = vec2(at);
    // Exactly (1, 0) at angle 0, which keeps that drawing the plain one.
    t.turn = angle == 0.0 ? vec2(1.0, 0.0) : vec2(cos(angle), sin(angle));
    float sx = mirrored ? -stretch : stretch;
    t.inv_x = 1.0 / sx;
    t.origin = vec2(r.origin);
    t.size = image.size;
    t.frame_base = image.offset + image.frame * uint(image.size.x * image.size.y);
    vec2 lo = vec2(1e30), hi = vec2(-1e30);
    for (int k = 0; k < 4; ++k) {
        vec2 q = vec2((k & 1) != 0 ? image.size.x : 0, (k & 2) != 0 ? image.size.y : 0) - t.origin;
        q.x *= sx;
        vec2 w = vec2(q.x * t.turn.x - q.y * t.turn.y, q.x * t.turn.y + q.y * t.turn.x);
        lo = min(lo, w);
        hi = max(hi, w);
    }
    ivec2 first = max(at + ivec2(floor(lo)), ivec2(0));
    ivec2 last = min(at + ivec2(ceil(hi)), ivec2(kGridW, kGridH));
    t.lo = first;
    t.span = max(last - first, ivec2(0));
    return t;
}

// The window cell and atlas texel of the p-th cell of a turned instance's box;
// false where the cell's centre falls off the image.
bool turned_texel(Turned t, uint p, out uint cell, out uint texel)
{
    int row = int((float(p) + 0.5) / float(t.span.x));
    ivec2 c = t.lo + ivec2(int(p) - row * t.span.x, row);
    cell = cell_index(c);
    texel = 0u;
    vec2 d = vec2(c) + 0.5 - t.pivot;
    vec2 q = vec2((d.x * t.turn.x + d.y * t.turn.y) * t.inv_x, d.y * t.turn.x - d.x * t.turn.y);
    ivec2 u = ivec2(floor(q + t.origin));
    if (any(lessThan(u, ivec2(0))) || any(greaterThanEqual(u, t.size)))
        return false;
    uint src = t.frame_base + uint(u.y * t.size.x + u.x);
    if (src >= uint(entTex.length()))
        return false;
    texel = entTex[src];
    return true;
}

uint opacity_of(uint texel, float keep) { return uint(float(texel >> 24) * keep) >> 2; }

// What one pixel of each phase does to its cell.
void depth_texel(uint i, uint texel, uint key, float keep)
{
    if ((texel >> 24) != kAdditiveAlpha && opacity_of(texel, keep) != 0u)
        atomicMin(spriteLayer1[i], key);
}

void colour_texel(uint i, uint texel, uint key, float keep)
{
    if ((texel >> 24) == kAdditiveAlpha || spriteLayer1[i] != key)
        return;
    uint opacity = opacity_of(texel, keep);
    if (opacity != 0u)
        atomicMax(spriteLayer0[i], sprite_word(texel, opacity, false));
}

void light_texel(uint i, uint texel, uint key, float keep)
{
    if ((texel >> 24) != kAdditiveAlpha || key >= spriteLayer1[i])
        return;
    vec3 rgb = vec3(uvec3(texel >> 16, texel >> 8, texel) & 0xFFu) * keep;
    uvec3 v = uvec3(rgb + 0.5);
    sprite_light_add(i, (v.r << 16) | (v.g << 8) | v.b);
}

// The group's lanes stride over the COUNT pixels of a placement, each pixel
// inside the window and on the image going to BODY. One loop per phase and
// placement: lavapipe steps through every instruction of a loop body even
// where no lane takes it, but skips a loop that no lane enters.
#define KR_EACH_PIXEL(TEXEL, PLACED, COUNT, BODY)                   \
    for (uint p = gl_LocalInvocationIndex; p < (COUNT); p += kLanes) { \
        uint i_, texel_;                                               \
        if (TEXEL(PLACED, p, i_, texel_))                              \
            BODY(i_, texel_, key, keep);                               \
    }

#define KR_PHASES(TEXEL, PLACED, COUNT)                   \
    if (pc.pass_ == kPassDepth) {                         \
        KR_EACH_PIXEL(TEXEL, PLACED, COUNT, depth_texel)  \
    } else if (pc.pass_ == kPassColour) {                 \
        KR_EACH_PIXEL(TEXEL, PLACED, COUNT, colour_texel) \
    } else if (pc.pass_ == kPassLight) {                  \
        KR_EACH_PIXEL(TEXEL, PLACED, COUNT, light_texel)  \
    }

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
    ivec2 at = ivec2(floor(a.xy)) - ivec2(pc.view_x, pc.view_y);
    uint key = sprite_depth_key(r.z, instance);
    float keep = 1.0 - fade;

    if (slot_turns(slot, st)) {
        Turned t = turned_placement(at, r, image, ents[slot].ex7.x, slot_stretch(slot, st), mirrored);
        uint count = uint(t.span.x * t.span.y);
        KR_PHASES(turned_texel, t, count)
        return;
    }

    // Image column u lands on window column first.x + u (mirrored: first.x -
    // u), row v on first.y + v. Clip the image to the window first.
    ivec2 first = ivec2(mirrored ? at.x + r.origin.x - 1 : at.x - r.origin.x, at.y - r.origin.y);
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
    uint count = uint(span.x * span.y);
    KR_PHASES(placed_texel, pl, count)
}
