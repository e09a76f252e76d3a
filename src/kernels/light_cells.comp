#version 450
// Kernel "light_cells": the light falling on the cells of the tiles a point
// light may reach, into work48: the sky light (sky_light.glsl) plus the point
// lights of the lights buffer. The render recording lists those tiles of 8 x 8
// cells in work59 (lit_tiles.glsl), each with the lights that may reach it,
// and its groups take the listed tiles in turn; render pass 1 lights the
// cells of every other tile by the sky alone. A cell adds, in the order of
// the lights buffer, the lights that reach its tile (the same test for the
// whole tile, so a light's share is added or not alike in every run). Listed tiles
// outside the cells the render draws are left alone. With lighting off
// (render flags bit 0) the render draws every cell at full light and this
// pass does nothing.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/lights.glsl"
#include "bind/sky.glsl"
#include "bind/work47.glsl"
#include "bind/work48.glsl"
#include "bind/work59.glsl"
#include "bind/ctrl.glsl"
#include "render_view.glsl"
#include "sky_light.glsl"
#include "lit_tiles.glsl"

KR_WINDOW_GROUP

const uint kMaxLightCount = 128u;

vec4 light_record(uint k, out vec3 colour)
{
    uint b = 4u + 8u * k;
    colour = vec3(uintBitsToFloat(lights[b + 4u]), uintBitsToFloat(lights[b + 5u]), uintBitsToFloat(lights[b + 6u]));
    return vec4(uintBitsToFloat(lights[b]), uintBitsToFloat(lights[b + 1u]), uintBitsToFloat(lights[b + 2u]), 0.0);
}

// The bits of light word w that stand for lights of the buffer's count.
uint counted(uint w, uint count)
{
    uint first = 32u * w;
    return count <= first ? 0u : count - first >= 32u ? ~0u : (1u << (count - first)) - 1u;
}

// The light of window cell c of the tile at entry `at` of the list, whose
// cells span lo to hi in the world.
vec3 cell_light(ivec2 c, uint at, vec2 lo, vec2 hi, uint count)
{
    vec3 light = sky_light(c);
    vec2 p = vec2(c + ivec2(pc.view_x, pc.view_y)) + 0.5;
    for (uint w = 0u; w < kMaxLightCount / 32u; ++w) {
        for (uint bits = work59[at + 1u + w] & counted(w, count); bits != 0u; bits &= bits - 1u) {
            vec3 colour;
            vec4 l = light_record(32u * w + uint(findLSB(bits)), colour);
            vec2 nearest = clamp(l.xy, lo, hi);
            for (bool reaches = l.z > 0.0 && distance(nearest, l.xy) < l.z; reaches; reaches = false) {
                float f = clamp(1.0 - distance(p, l.xy) / l.z, 0.0, 1.0);
                light += colour * (f * f) * 1.5;
            }
        }
    }
    return light;
}

void main()
{
    view_init();
    if ((render_flags() & kFlagLighting) == 0u)
        return;
    // The tiles of the cells the render draws.
    ivec2 first_tile = clamp_cell(view.first) >> 3;
    ivec2 last_tile = clamp_cell(view.first + view.size - 1) >> 3;
    uint listed = min(work59[0], kLitTileCount);
    uint count = min(lights[0], kMaxLightCount);
    if (4u + 8u * count > uint(lights.length()))
        count = 0u;
    for (uint k = gl_WorkGroupID.x; k < listed; k += gl_NumWorkGroups.x) {
        uint at = kLitTileListWord + kLitTileEntryWords * k;
        uint t = work59[at];
        ivec2 tile = ivec2(int(t % kLitTilesAcross), int(t / kLitTilesAcross));
        if (any(lessThan(tile, first_tile)) || any(greaterThan(tile, last_tile)))
            continue;
        ivec2 tile_first = tile * 8;
        vec2 lo = vec2(tile_first + ivec2(pc.view_x, pc.view_y)), hi = lo + 8.0;
        ivec2 c = tile_first + ivec2(gl_LocalInvocationID.xy);
        work48[4u + cell_index(c)] = light_word(cell_light(c, at, lo, hi, count));
    }
}
