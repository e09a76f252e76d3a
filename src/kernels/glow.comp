#version 450
// Kernel "glow": the light that glowing cells and flames throw on their
// surroundings, at half size (512 x 288) in work49. pass_ 0 gathers the
// emission of each 2 x 2 cells (the material's colour times its gfx_glow,
// flames from the fire glow palette), pass_ 1 blurs it across and pass_ 2
// down; the render adds the result. With glow off (render flags bit 3) the
// passes do nothing and the render adds none. Only the tiles of 8 x 8 texels
// near the picture are drawn: the blur reaches kGlowRadius x kGlowStep
// texels, so tiles farther off the visible cells than that cannot light a
// pixel. The groups take those tiles in turn (counted across from the
// first), so the cost follows the picture, not the window; a CPU driver pays
// for every group it starts, so there are few of them, each taking many
// tiles.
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

// The weighted sum of the taps of one texel, tap k + kGlowRadius at
// k x kGlowStep texels from it.
vec3 blur(vec3 taps[2 * kGlowRadius + 1])
{
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (int k = -kGlowRadius; k <= kGlowRadius; ++k) {
        float w = 1.0 - abs(float(k)) / float(kGlowRadius + 1);
        sum += taps[k + kGlowRadius] * w;
        weight += w;
    }
    return sum / weight;
}

// Passes 1 and 2 blur a line of a tile's 8 texels (`first`, then one texel
// along `along` at a time) in the plane at `from` into the plane at `to`,
// by `gain`. Texels kGlowStep apart share all but one of their taps, so
// each of the line's two runs of every other texel reads each tap once and
// shifts its taps along.
const int kLineTexels = 8;

void blur_line(uint from, uint to, ivec2 first, ivec2 along, float gain)
{
    for (int parity = 0; parity < kGlowStep; ++parity) {
        ivec2 t = first + along * parity;
        vec3 taps[2 * kGlowRadius + 1];
        for (int k = -kGlowRadius; k <= kGlowRadius; ++k)
            taps[k + kGlowRadius] = plane_read(from, t + along * (k * kGlowStep));
        for (int j = parity; j < kLineTexels; j += kGlowStep) {
            if (j > parity) {
                for (int k = 0; k < 2 * kGlowRadius; ++k)
                    taps[k] = taps[k + 1];
                taps[2 * kGlowRadius] = plane_read(from, t + along * (kGlowRadius * kGlowStep));
            }
            plane_write(to, uvec2(t), blur(taps) * gain);
            t += along * kGlowStep;
        }
    }
}

void emit_texel(uvec2 t)
{
    uint n = material_count();
    uint i = 2u * t.y * kGridW + 2u * t.x;
    vec3 e = emission(i, n) + emission(i + 1u, n) + emission(i + kGridW, n) + emission(i + kGridW + 1u, n);
    plane_write(0u, t, e * 0.25);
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
    uint group = gl_WorkGroupID.y * gl_NumWorkGroups.x + gl_WorkGroupID.x;
    if (kernel_pass() == 0) {
        for (uint k = group; k < tile_count; k += groups) {
            ivec2 tile = first_tile + ivec2(int(k % uint(tiles.x)), int(k / uint(tiles.x)));
            emit_texel(uvec2(tile * 8) + gl_LocalInvocationID.xy);
        }
        return;
    }
    // The blurs take eight tiles a group, a line of a tile an invocation: the
    // rows of a tile across, its columns down.
    uint line = gl_LocalInvocationID.x;
    for (uint k = group * 8u + gl_LocalInvocationID.y; k < tile_count; k += groups * 8u) {
        ivec2 tile = first_tile + ivec2(int(k % uint(tiles.x)), int(k / uint(tiles.x)));
        // The two blurs spread the light thin; the gain of the second brings
        // the glow next to a flame back to about the flame's own brightness.
        if (kernel_pass() == 1)
            blur_line(0u, kGlowPlaneWords, tile * 8 + ivec2(0, line), ivec2(1, 0), 1.0);
        else
            blur_line(kGlowPlaneWords, 0u, tile * 8 + ivec2(line, 0), ivec2(0, 1), 4.0);
    }
}
