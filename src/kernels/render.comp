#version 450
// Kernel "render". pass_ 1 draws the visible cells at one pixel per cell into
// work57: the material's colour or its texture (fixed to world positions, so
// it stays put while the view scrolls), varied by the cell's shade byte,
// flames from the fire and lava palettes, the sky (sky_pictures.glsl) behind
// air and see-through materials, then light (from light_cells where a point
// light may reach, else the sky light), the sprite layers (sprite_layers.glsl:
// the winning sprite pixel blended over the cell and lit like it unless it
// glows, the additive sprite light added), glow, fog of war and weather fog,
// all of it darkened by the player's blindness (control word 35). pass_ 2,
// which runs first, keeps the sky layer: it draws the sky behind every
// visible cell that shows some of it and holds it from an earlier sky
// generation, so pass 1 only reads the layer and carries none of the sky's
// code, which a CPU driver would pay for in every cell. pass_ 3 is pass 1
// with the sky debug view over the picture (render flags bit 1): a pipeline
// of its own, so the world pass of every other frame carries none of its code.
// pass_ 0 scales that picture to the ow x oh window pixels (render_view.glsl
// gives the mapping), keeps it in work60 for the clip capture and writes it
// into outPix with the low-health pulse at the edges and the HUD overlay on
// top. Both passes stride over their cells and pixels, so the recording
// starts as few groups as keep the processor busy.
#include "common.glsl"
#include "pc.glsl"
#include "pass_variant.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/outPix.glsl"
#include "bind/matTexels.glsl"
#include "bind/matTexIndex.glsl"
#include "bind/ctrl.glsl"
#include "ctrl_record.glsl"
#include "bind/overlay.glsl"
#include "bind/sky.glsl"
#include "bind/work47.glsl"
#include "bind/work48.glsl"
#include "bind/work49.glsl"
#include "bind/work50.glsl"
#include "bind/work57.glsl"
#include "bind/work59.glsl"
#include "bind/work60.glsl"
#include "bind/matTables.glsl"
#include "cell_state.glsl"
#include "render_view.glsl"
#include "fire_rules.glsl"
#include "cell_colour.glsl"
#include "sprite_layers.glsl"
#include "sky_pictures.glsl"
#include "sky_light.glsl"
#include "lit_tiles.glsl"

KR_WINDOW_GROUP

const uint kLiquidFlag = 0x80u;
// The HUD overlay: 3600 tile flags, then 32 x 32-pixel tiles of 1024 words.
const uint kOverlayTiles = 3600u;

vec3 texture_colour(uint m, ivec2 world, vec3 fallback)
{
    uvec4 t = matTexIndex[m];
    if (t.y == 0u || t.z == 0u)
        return fallback;
    uint tx = uint(wrap(world.x, int(t.y))), ty = uint(wrap(world.y, int(t.z)));
    uint at = t.x + ty * t.y + tx;
    if (at >= uint(matTexels.length()))
        return fallback;
    uint texel = matTexels[at];
    return (texel >> 24) == 0u ? fallback : argb_unpack(texel).rgb;
}

vec3 glow_at(ivec2 c)
{
    vec2 h = (vec2(c) + 0.5) * 0.5 - 0.5;
    ivec2 t = ivec2(floor(h));
    vec2 f = h - vec2(t);
    vec3 v[4];
    for (int k = 0; k < 4; ++k) {
        ivec2 q = clamp(t + ivec2(k & 1, k >> 1), ivec2(0), ivec2(kGlowSize) - 1);
        uint w = 2u * (uint(q.y) * kGlowSize.x + uint(q.x));
        v[k] = vec3(unpackHalf2x16(work49[w]), unpackHalf2x16(work49[w + 1u]).x);
    }
    return mix(mix(v[0], v[1], f.x), mix(v[2], v[3], f.x), f.y);
}

float fog_seen(ivec2 block)
{
    uint slot = 2u * fog_slot(block);
    return work50[slot] == fog_tag(block) ? uintBitsToFloat(work50[slot + 1u]) : 0.0;
}

// Visibility under the fog of war, blended between block centres.
float fog_at(ivec2 world)
{
    vec2 b = (vec2(world) + 0.5) / float(kFogBlock) - 0.5;
    ivec2 t = ivec2(floor(b));
    vec2 f = b - vec2(t);
    float a = mix(fog_seen(t), fog_seen(t + ivec2(1, 0)), f.x);
    float d = mix(fog_seen(t + ivec2(0, 1)), fog_seen(t + ivec2(1, 1)), f.x);
    return clamp(mix(a, d, f.y), 0.0, 1.0);
}

// What the player still sees of the world: 1 less its blindness, which the
// effects over time keep in 0..1; a value out of range counts as its bound,
// one that is not a number as none.
float sight()
{
    float blind = uintBitsToFloat(ctrl[kCtrlBlindness]);
    return isnan(blind) ? 1.0 : 1.0 - clamp(blind, 0.0, 1.0);
}

// How much of the sky behind a cell of material m (its record `rec`, its
// kind) the cell hides: none for air, all while it shows fire, else its
// colour's alpha.
float sky_cover(uint cell, uint m, uint kind, uvec4 rec)
{
    if (m == 0u || kind == kKindEmpty)
        return 0.0;
    return shows_fire(cell, kind) ? 1.0 : argb_unpack(rec.x).a;
}

uvec4 picture_record(uint m, uint n) { return m < n ? mat_record(m, 0u) : uvec4(0u, kKindEmpty, 0u, 0u); }

// Whether window cell c (index i) shows some of the sky and the sky layer
// holds its sky from an earlier sky generation.
bool sky_stale(ivec2 c, uint n, uint generation)
{
    uint i = uint(c.y) * kGridW + uint(c.x);
    bool stale = work49[kSkyLayerWord + 4u * i + 3u] != generation;
    uint cell = stale ? cells[i] : 0u;
    uint m = cell_material(cell);
    uvec4 rec = picture_record(m, n);
    return stale && sky_cover(cell, m, rec.y & kKindMask, rec) < 1.0;
}

// The sky behind window cell c into the sky layer, with this generation.
void draw_sky(ivec2 c, uint generation)
{
    uint at = kSkyLayerWord + 4u * (uint(c.y) * kGridW + uint(c.x));
    vec3 sky = sky_colour(c);
    work49[at] = floatBitsToUint(sky.r);
    work49[at + 1u] = floatBitsToUint(sky.g);
    work49[at + 2u] = floatBitsToUint(sky.b);
    work49[at + 3u] = generation;
}

// Pass 2: the sky behind each visible cell that shows some of it, where the
// layer holds it from an earlier generation. A run of up to 32 of the
// invocation's cells along a row is first looked over, then the sky is drawn
// for the stale ones alone: a CPU driver pays for the sky's code in every
// round of a loop that holds it, taken or not, so the look-over loop holds
// none of it.
void keep_sky_layer()
{
    uint n = material_count();
    uint generation = work49[kSkyGenerationWord];
    uvec2 stride = gl_NumWorkGroups.xy * 8u;
    for (uint y = gl_GlobalInvocationID.y; y < uint(view.size.y); y += stride.y)
        for (uint x0 = gl_GlobalInvocationID.x; x0 < uint(view.size.x); x0 += 32u * stride.x) {
            uint stale = 0u;
            for (uint k = 0u; k < 32u && x0 + k * stride.x < uint(view.size.x); ++k) {
                ivec2 c = view.first + ivec2(x0 + k * stride.x, y);
                if (all(equal(c, clamp_cell(c))) && sky_stale(c, n, generation))
                    stale |= 1u << k;
            }
            for (; stale != 0u; stale &= stale - 1u)
                draw_sky(view.first + ivec2(x0 + uint(findLSB(stale)) * stride.x, y), generation);
        }
}

vec3 sky_behind(uint i)
{
    uint at = kSkyLayerWord + 4u * i;
    return vec3(uintBitsToFloat(work49[at]), uintBitsToFloat(work49[at + 1u]), uintBitsToFloat(work49[at + 2u]));
}

// Lavapipe steps through every instruction of a branch that no lane of a run
// of eight takes, but skips a loop that none enters: the parts that whole
// stretches of the picture go without (the material of air, flames, the sky
// behind rock, sprites, the switched-off layers) are loops of at most one round.
uint cell_picture(ivec2 c, uint n, float seen)
{
    uint i = uint(c.y) * kGridW + uint(c.x);
    uint cell = cells[i];
    uint m = cell_material(cell);
    ivec2 world = c + ivec2(pc.view_x, pc.view_y);
    uint flags = render_flags();
    uvec4 rec = picture_record(m, n);
    uint kind = rec.y & kKindMask;
    vec3 colour = vec3(0.0);
    float cover = sky_cover(cell, m, kind, rec);
    bool emissive = false;
    for (bool drawn = m != 0u && kind != kKindEmpty; drawn; drawn = false) {
        vec4 base = argb_unpack(rec.x);
        vec3 c3 = texture_colour(m, world, base.rgb);
        // Shade 0 is the material's own colour; higher shades darken it a little.
        c3 *= 1.0 - float(cell_shade(cell)) / 1020.0;
        for (bool lava = (rec.y & kLiquidFlag) != 0u && fire_word_self_burning(fire_word(m)); lava; lava = false) {
            vec3 glowing = palette_colour(lava_palette_at(n), fire_colour_index(m, n), 6u, uvec2(world), pc.frame);
            c3 = mix(c3, glowing, 0.75);
            emissive = true;
        }
        for (bool fire = shows_fire(cell, kind); fire; fire = false) {
            vec3 flame = palette_colour(fire_palette_at(n), fire_colour_index(m, n), 8u, uvec2(world), pc.frame);
            c3 = kind == kKindFire ? flame : mix(c3, flame, 0.7);
            emissive = true;
        }
        colour = c3;
    }
    for (bool behind = cover < 1.0; behind; behind = false)
        colour = mix(sky_behind(i), colour, cover);
    // light_cells lit the tiles a point light may reach; the sky alone
    // lights the others, and the light is rounded as work48 would hold it.
    vec3 light = vec3(1.0);
    for (bool lighting = (flags & kFlagLighting) != 0u; lighting; lighting = false) {
        bool listed = tile_lit(c);
        for (bool lit = listed; lit; lit = false)
            light = word_light(work48[4u + i]);
        for (bool sky_only = !listed; sky_only; sky_only = false)
            light = word_light(light_word(sky_light(c)));
    }
    colour *= emissive ? max(light, vec3(1.0)) : light;
    // The sprite pixel over the cell, lit the same way, and the additive
    // sprite light on top, unlit.
    uint sprite = spriteLayer0[i];
    for (bool drawn = (sprite & kSpriteDrawn) != 0u; drawn; drawn = false) {
        bool glowing = (sprite & kSpriteGlowing) != 0u;
        vec3 lit = argb_unpack(sprite).rgb * (glowing ? max(light, vec3(1.0)) : light);
        colour = mix(colour, lit, sprite_opacity(sprite));
    }
    colour += sprite_light(i);
    for (bool glow = (flags & kFlagNoGlow) == 0u; glow; glow = false)
        colour += glow_at(c);
    for (bool fog = (flags & kFlagNoFog) == 0u; fog; fog = false)
        colour *= fog_at(world);
    colour = weather_fog(colour);
    if (kernel_pass() == 3)
        colour = mix(colour, vec3(sky_exposure(world), 0.0, 1.0 - sky_exposure(world)), 0.35);
    return argb_pack(colour * seen, 1.0);
}

// While the player's health is low the edges of the picture pulse red.
uint low_health(uvec2 p, uint picture)
{
    float pulse = sky_unit(kSkyLowHealthWord);
    for (bool pulsing = pulse > 0.0; pulsing; pulsing = false) {
        vec2 d = (vec2(p) + 0.5) / vec2(float(pc.ow), float(pc.oh)) * 2.0 - 1.0;
        float edge = smoothstep(0.45, 1.2, length(d));
        picture = argb_pack(mix(argb_unpack(picture).rgb, vec3(0.75, 0.04, 0.02), pulse * edge * 0.7), 1.0);
    }
    return picture;
}

uint hud_over(uvec2 p, uint picture)
{
    uint tiles_per_row = (uint(pc.ow) + 31u) / 32u;
    uint tile = (p.y / 32u) * tiles_per_row + p.x / 32u;
    for (bool shown = tile < kOverlayTiles && overlay[tile] != 0u; shown; shown = false) {
        uint at = kOverlayTiles + tile * 1024u + (p.y % 32u) * 32u + p.x % 32u;
        if (at >= uint(overlay.length()))
            break;
        uint hud = overlay[at];
        uint a = hud >> 24;
        if (a != 0u)
            picture = argb_pack(mix(argb_unpack(picture).rgb, argb_unpack(hud).rgb, float(a) / 255.0), 1.0);
    }
    return picture;
}

void main()
{
    view_init();
    if (kernel_pass() == 2) {
        keep_sky_layer();
        return;
    }
    if (kernel_pass() == 1 || kernel_pass() == 3) {
        // The recording sizes this dispatch from its own zoom; striding over
        // the cells this kernel sees keeps every visible cell drawn whatever
        // the rounding of the two.
        uint n = material_count();
        float seen = sight();
        ivec2 first = view.first, size = view.size;
        uvec2 stride = gl_NumWorkGroups.xy * 8u;
        for (uint y = gl_GlobalInvocationID.y; y < uint(size.y); y += stride.y)
            for (uint x = gl_GlobalInvocationID.x; x < uint(size.x); x += stride.x) {
                ivec2 c = first + ivec2(x, y);
                if (all(equal(c, clamp_cell(c))))
                    work57[uint(c.y) * kGridW + uint(c.x)].x = cell_picture(c, n, seen);
            }
        return;
    }
    uvec2 stride = gl_NumWorkGroups.xy * 8u;
    for (uint y = gl_GlobalInvocationID.y; y < uint(pc.oh); y += stride.y)
        for (uint x = gl_GlobalInvocationID.x; x < uint(pc.ow); x += stride.x) {
            uvec2 p = uvec2(x, y);
            uint at = p.y * uint(pc.ow) + p.x;
            if (at >= uint(outPix.length()))
                return;
            ivec2 c = clamp_cell(pixel_cell(p));
            uint picture = work57[uint(c.y) * kGridW + uint(c.x)].x;
            work60[at] = picture;
            outPix[at] = hud_over(p, low_health(p, picture));
        }
}
