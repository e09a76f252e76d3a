#version 450
// Kernel "glow": the light that glowing cells and flames throw on their
// surroundings, at half size (512 x 288) in work49. pass_ 0 gathers the
// emission of each 2 x 2 cells (the material's colour times its gfx_glow,
// flames from the fire glow palette), pass_ 1 blurs it across and pass_ 2
// down; the render adds the result. With glow off (render flags bit 3) the
// passes do nothing and the render adds none. Only the tiles of 8 x 8 texels
// near the picture are drawn: the blur reaches kGlowRadius x kGlowStep
// texels, so tiles farther off the visible cells than that cannot light a
// pixel. Group g draws the g-th of those tiles (counted across from the
// first) and the groups beyond their number do nothing, so the cost follows
// the picture, not the window.
#include "common.glsl"
#include "pc.glsl"
#include "pass_variant.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/matRender.glsl"
#include "bind/matTables.glsl"
#include "bind/sky.glsl"
#include "bind/work49.glsl"
#include "bind/ctrl.glsl"
#include "cell_state.glsl"
#include "render_view.glsl"
#include "fire_rules.glsl"
#include "cell_colour.glsl"

KR_WINDOW_GROUP

// Taps kGlowStep texels apart: a wide blur for few reads.
const int kGlowRadius = 5;
const int kGlowStep = 2;
const float kFlameGlow = 0.9;

// Lavapipe skips a loop that no lane of a run of eight enters, where it steps
// through every branch: the materials, flames and glowing materials that
// most stretches of cells lack are loops of at most one round.
vec3 emission(uint i, uint n)
{
    uint cell = cells[i];
    uint m = cell_material(cell);
    vec3 e = vec3(0.0);
    for (bool material = m != 0u && m < n; material; material = false) {
        uint kind = mat_kind(m);
        uvec2 p = uvec2(i % kGridW, i / kGridW);
        for (bool flame = shows_fire(cell, kind); flame; flame = false)
            e = palette_colour(fire_glow_palette_at(n), fire_colour_index(m, n), 8u, p, pc.frame) * kFlameGlow;
        float g = float(min(matRender[m] & 0xFFFFu, 1000u)) / 1000.0;
        for (bool glows = g > 0.0; glows; glows = false)
            e += argb_unpack(mat_record(m, 0u).x).rgb * g;
    }
    return e;
}

vec3 plane_read(uint plane, ivec2 t)
{
    t = clamp(t, ivec2(0), ivec2(kGlowSize) - 1);
    uint w = plane + 2u * (uint(t.y) * kGlowSize.x + uint(t.x));
    return vec3(unpackHalf2x16(work49[w]), unpackHalf2x16(work49[w + 1u]).x);
}

void plane_write(uint plane, uvec2 t, vec3 v)
{
    uint w = plane + 2u * (t.y * kGlowSize.x + t.x);
    work49[w] = packHalf2x16(v.rg);
    work49[w + 1u] = packHalf2x16(vec2(v.b, 0.0));
}

vec3 blur(uint plane, ivec2 t, ivec2 step_)
{
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (int k = -kGlowRadius; k <= kGlowRadius; ++k) {
        float w = 1.0 - abs(float(k)) / float(kGlowRadius + 1);
        sum += plane_read(plane, t + step_ * (k * kGlowStep)) * w;
        weight += w;
    }
    return sum / weight;
}

void draw_texel(uvec2 t)
{
    if (kernel_pass() == 0) {
        uint n = material_count();
        uint i = 2u * t.y * kGridW + 2u * t.x;
        vec3 e = emission(i, n) + emission(i + 1u, n) + emission(i + kGridW, n) + emission(i + kGridW + 1u, n);
        plane_write(0u, t, e * 0.25);
    } else if (kernel_pass() == 1) {
        plane_write(kGlowPlaneWords, t, blur(0u, ivec2(t), ivec2(1, 0)));
    } else {
        // The two blurs spread the light thin; the gain brings the glow next
        // to a flame back to about the flame's own brightness.
        plane_write(0u, t, blur(kGlowPlaneWords, ivec2(t), ivec2(0, 1)) * 4.0);
    }
}

void main()
{
    view_init();
    if ((render_flags() & kFlagNoGlow) != 0u)
        return;
    // 2 cells per texel; the blur of the later passes reaches 2 x radius x
    // step cells. A tile is 16 x 16 cells.
    int reach = 2 * (2 * kGlowRadius * kGlowStep + 8);
    ivec2 last_tile = ivec2(kGlowSize) / 8 - 1;
    ivec2 first_tile = clamp((view.first - reach) >> 4, ivec2(0), last_tile);
    ivec2 tiles = clamp((view.first + view.size + reach - 1) >> 4, ivec2(0), last_tile) - first_tile + 1;
    uint tile_count = uint(tiles.x * tiles.y);
    uint groups = gl_NumWorkGroups.x * gl_NumWorkGroups.y;
    for (uint k = gl_WorkGroupID.y * gl_NumWorkGroups.x + gl_WorkGroupID.x; k < tile_count; k += groups) {
        ivec2 tile = first_tile + ivec2(int(k % uint(tiles.x)), int(k / uint(tiles.x)));
        draw_texel(uvec2(tile * 8) + gl_LocalInvocationID.xy);
    }
}
