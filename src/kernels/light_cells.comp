#version 450
// Kernel "light_cells": the light falling on each visible cell, into work48.
// Sky light from sky_cols, softened over the neighbouring cells and scaled by
// the time of day, plus the point lights of the lights buffer. Each group
// first marks in shared memory the lights that reach its 8 x 8 cells, so a
// cell visits a handful of lights rather than all 128, in the order of the
// lights buffer whatever order the invocations ran in: a cell's sum of lights
// comes out the same on every run. Only the 8 x 8 tiles that hold cells the
// render draws are lit: group g lights the g-th of them (counted across from
// the first), and the groups beyond their number do nothing, so the cost
// follows the picture, not the window. With lighting off (render flags bit 0)
// the render draws every cell at full light and this pass does nothing.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/lights.glsl"
#include "bind/sky.glsl"
#include "bind/work47.glsl"
#include "bind/work48.glsl"
#include "bind/ctrl.glsl"
#include "render_view.glsl"

KR_WINDOW_GROUP

const uint kMaxLightCount = 128u;
const float kNightSky = 0.12;
const float kAmbient = 0.035;

// Bit k of word k / 32: light k reaches the group's cells.
shared uint tile_lights[kMaxLightCount / 32u];

float sky_at(ivec2 c)
{
    c = clamp_cell(c);
    return uintBitsToFloat(work47[4u + uint(c.y) * kGridW + uint(c.x)]);
}

vec4 light_record(uint k, out vec3 colour)
{
    uint b = 4u + 8u * k;
    colour = vec3(uintBitsToFloat(lights[b + 4u]), uintBitsToFloat(lights[b + 5u]), uintBitsToFloat(lights[b + 6u]));
    return vec4(uintBitsToFloat(lights[b]), uintBitsToFloat(lights[b + 1u]), uintBitsToFloat(lights[b + 2u]), 0.0);
}

// The light of window cell c.
vec3 cell_light(ivec2 c)
{
    float s = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            s += sky_at(c + ivec2(dx, dy) * 2);
    s /= 9.0;
    vec3 light = vec3(kAmbient) + vec3(s * mix(kNightSky, 1.0, daylight()));
    vec2 at = vec2(c + ivec2(pc.view_x, pc.view_y)) + 0.5;
    for (uint w = 0u; w < kMaxLightCount / 32u; ++w) {
        for (uint bits = tile_lights[w]; bits != 0u; bits &= bits - 1u) {
            vec3 colour;
            vec4 l = light_record(32u * w + uint(findLSB(bits)), colour);
            float f = clamp(1.0 - distance(at, l.xy) / l.z, 0.0, 1.0);
            light += colour * (f * f) * 1.5;
        }
    }
    return light;
}

void main()
{
    view_init();
    if ((render_flags() & kFlagLighting) == 0u)
        return;
    // The tiles of the cells the render draws, and this group's share of them.
    ivec2 first_tile = clamp_cell(view.first) >> 3;
    ivec2 tiles = (clamp_cell(view.first + view.size - 1) >> 3) - first_tile + 1;
    uint tile_count = uint(tiles.x * tiles.y);
    uint groups = gl_NumWorkGroups.x * gl_NumWorkGroups.y;
    uint count = min(lights[0], kMaxLightCount);
    if (4u + 8u * count > uint(lights.length()))
        count = 0u;
    // The tile index is the same for every invocation of the group, so the
    // barriers below are reached by all or none.
    for (uint t = gl_WorkGroupID.y * gl_NumWorkGroups.x + gl_WorkGroupID.x; t < tile_count; t += groups) {
        ivec2 tile_first = (first_tile + ivec2(int(t % uint(tiles.x)), int(t / uint(tiles.x)))) * 8;
        if (gl_LocalInvocationIndex < kMaxLightCount / 32u)
            tile_lights[gl_LocalInvocationIndex] = 0u;
        barrier();
        vec2 lo = vec2(tile_first + ivec2(pc.view_x, pc.view_y)), hi = lo + 8.0;
        for (uint k = gl_LocalInvocationIndex; k < count; k += 64u) {
            vec3 colour;
            vec4 l = light_record(k, colour);
            vec2 nearest = clamp(l.xy, lo, hi);
            if (l.z > 0.0 && distance(nearest, l.xy) < l.z)
                atomicOr(tile_lights[k / 32u], 1u << (k % 32u));
        }
        barrier();
        ivec2 c = tile_first + ivec2(gl_LocalInvocationID.xy);
        work48[4u + cell_index(c)] = packUnorm4x8(vec4(cell_light(c) * 0.5, 1.0));
        barrier();
    }
}
