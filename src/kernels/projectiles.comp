#version 450
// Kernel "projectiles": draws every live GPU projectile into spriteLayer0
// (sprite_layers.glsl), on ticks and on paused frames alike. Dispatched as 8
// groups of 64 lanes after the sprites passes; lane L walks the fprojs slots
// L, L + 512, L + 1024, ... and draws those with a serial (d.w) that are not
// handed over to a CPU twin (d.z bit 30: the twin's own sprite shows it).
//
// What a slot looks like comes from its ProjectileType (FxTables row 18 d.x):
// words 20 to 24 give the picture in the word pool fxTex (first pixel, frame
// width and height, frame count, ticks per frame), 0xAARRGGBB words row by
// row with the frames stacked top to bottom; the frame shown is
// (age c.z / ticks per frame) mod frame count. The frame is centred on the
// position a.xy and, for a sprite that is not square (word 7 bit 3), turned
// to the direction of the velocity a.zw; each window cell under it takes the
// frame pixel at its centre (nearest pixel), so a turned sprite has no holes.
// A type without a picture (word 21 = 0) draws the one cell under the position
// in its colour (word 25), opaque, unless its template has no SpriteComponent
// at all (word 7 bit 13). Additive types (word 7 bit 4) draw glowing words.
// Pixels take spriteLayer0 with atomicMax like the sprites kernel's: the most
// opaque, then glowing, then brightest word of a cell wins.
#include "common.glsl"
#include "pc.glsl"
#include "bind/fxTables.glsl"
#include "bind/fxTex.glsl"
#include "bind/fxState.glsl"
#include "projectile_type.glsl"
#include "sprite_layers.glsl"

KR_RECORD_GROUP

const uint kOpaque = 63u;  // spriteLayer0 opacity of alpha 255

bool drawn_here(ivec4 d) { return d.w != 0 && (d.z & kFProjHandedOver) == 0; }

// The window cells [lo, hi) that may lie under a picture reaching `reach`
// each way from its centre `at`, clipped to the window. Clipped as floats, so
// a position far outside the window never overflows an int.
void window_box(vec2 at, vec2 reach, out ivec2 lo, out ivec2 hi)
{
    vec2 grid = vec2(kGridW, kGridH);
    lo = ivec2(clamp(floor(at - reach), vec2(0.0), grid));
    hi = ivec2(clamp(ceil(at + reach), vec2(0.0), grid));
}

void draw_colour_cell(vec2 at, uint colour, bool glowing)
{
    if (!all(greaterThanEqual(at, vec2(0.0))) || !all(lessThan(at, vec2(kGridW, kGridH))))
        return;
    atomicMax(spriteLayer0[cell_index(ivec2(at))], sprite_word(colour, kOpaque, glowing));
}

// The values t with 0 <= k t + m < extent, as [lo, hi]; empty (lo > hi) when
// there are none.
vec2 span_inside(float k, float m, float extent)
{
    if (abs(k) < 1e-6)
        return m >= 0.0 && m < extent ? vec2(-1e9, 1e9) : vec2(1.0, 0.0);
    vec2 t = vec2(-m, extent - m) / k;
    return k > 0.0 ? t : t.yx;
}

void draw_projectile(uint slot, int type)
{
    if (type < 0 || type >= int(kProjectileTypes))
        return;
    uint t = uint(type);
    uint flags = type_word(t, kTypeFlags);
    vec4 a = fprojs[slot].a;
    vec2 at = a.xy - vec2(pc.view_x, pc.view_y);
    bool glowing = (flags & kTypeAdditive) != 0u;
    ivec2 size = ivec2(type_int(t, kTypeSpriteWidth), type_int(t, kTypeSpriteHeight));
    if (size.x < 1 || size.y < 1) {
        if ((flags & kTypeNoSpriteComponent) == 0u)
            draw_colour_cell(at, type_word(t, kTypeColour), glowing);
        return;
    }

    uint frames = max(type_word(t, kTypeSpriteFrames), 1u);
    uint frame = uint(max(fprojs[slot].c.z, 0.0)) / max(type_word(t, kTypeSpriteFrameWait), 1u) % frames;
    uint base = type_word(t, kTypeSpritePixels) + frame * uint(size.x * size.y);
    // Direction (cos, sin) of the turn: the sprite's x axis along the velocity.
    vec2 dir = vec2(1.0, 0.0);
    if ((flags & kTypeNotSquare) != 0u && dot(a.zw, a.zw) > 0.0)
        dir = normalize(a.zw);
    vec2 fsize = vec2(size);
    vec2 reach = 0.5 * vec2(abs(dir.x) * fsize.x + abs(dir.y) * fsize.y, abs(dir.y) * fsize.x + abs(dir.x) * fsize.y);
    ivec2 lo, hi;
    window_box(at, reach, lo, hi);
    vec2 centre = 0.5 * fsize;
    for (int y = lo.y; y < hi.y; ++y) {
        // The frame coordinates along the row are linear in l.x; only the
        // cells where both stay inside the frame are visited (one more each
        // side for rounding, which the test below rejects).
        float ly = float(y) + 0.5 - at.y;
        vec2 span = span_inside(dir.x, dir.y * ly + centre.x, fsize.x);
        vec2 across = span_inside(-dir.y, dir.x * ly + centre.y, fsize.y);
        span = vec2(max(span.x, across.x), min(span.y, across.y)) + at.x - 0.5;
        int x0 = max(lo.x, int(clamp(floor(span.x), -1.0, float(kGridW))));
        int x1 = min(hi.x, int(clamp(ceil(span.y), -1.0, float(kGridW))) + 1);
        for (int x = x0; x < x1; ++x) {
            // The cell centre turned back into the frame.
            vec2 l = vec2(float(x) + 0.5 - at.x, ly);
            vec2 s = vec2(dir.x * l.x + dir.y * l.y, dir.x * l.y - dir.y * l.x) + centre;
            ivec2 u = ivec2(floor(s));
            if (any(lessThan(u, ivec2(0))) || any(greaterThanEqual(u, size)))
                continue;
            uint src = base + uint(u.y * size.x + u.x);
            if (src >= uint(fxTex.length()))
                continue;
            uint texel = fxTex[src];
            uint opacity = texel >> 26;  // alpha >> 2
            if (opacity != 0u)
                atomicMax(spriteLayer0[cell_index(ivec2(x, y))], sprite_word(texel, opacity, glowing));
        }
    }
}

void main()
{
    uint lanes = gl_NumWorkGroups.x * gl_WorkGroupSize.x;
    uint strides = kProjectileSlots / lanes;
    uint lane = gl_GlobalInvocationID.x;
    // The lane's slots 32 strides at a time: a mask of those to draw, then a
    // loop over its bits. Lavapipe steps through a branch that no lane takes
    // but skips a loop that no lane enters, so an empty table costs one load
    // per slot.
    for (uint first = 0u; first < strides; first += 32u) {
        uint todo = 0u;
        for (uint k = 0u; k < 32u && first + k < strides; ++k)
            todo |= drawn_here(fprojs[lane + (first + k) * lanes].d) ? 1u << k : 0u;
        while (todo != 0u) {
            uint slot = lane + (first + uint(findLSB(todo))) * lanes;
            todo &= todo - 1u;
            draw_projectile(slot, fprojs[slot].d.x);
        }
    }
}
