#version 450
// Kernel "light_cells": the light falling on each visible cell, into work48.
// Sky light from sky_cols, softened over the neighbouring cells and scaled by
// the time of day, plus the point lights of the lights buffer. Each group
// first marks in shared memory the lights that reach its 8 x 8 cells, so a
// cell visits a handful of lights rather than all 128, in the order of the
// lights buffer whatever order the invocations ran in: a cell's sum of lights
// comes out the same on every run. Groups wholly
// outside the picture do nothing. With lighting off (render flags bit 0) the
// render draws every cell at full light and this pass does nothing.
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

void main()
{
    view_init();
    ivec2 group_first = ivec2(gl_WorkGroupID.xy) * 8;
    // Uniform per group, so the barriers below are reached by all or none.
    bool group_seen = cell_visible(group_first, 8) || cell_visible(group_first + 7, 8);
    if (!group_seen || (render_flags() & kFlagLighting) == 0u)
        return;

    if (gl_LocalInvocationIndex < kMaxLightCount / 32u)
        tile_lights[gl_LocalInvocationIndex] = 0u;
    barrier();
    uint count = min(lights[0], kMaxLightCount);
    if (4u + 8u * count > uint(lights.length()))
        count = 0u;
    vec2 lo = vec2(group_first + ivec2(pc.view_x, pc.view_y)), hi = lo + 8.0;
    for (uint k = gl_LocalInvocationIndex; k < count; k += 64u) {
        vec3 colour;
        vec4 l = light_record(k, colour);
        vec2 nearest = clamp(l.xy, lo, hi);
        if (l.z > 0.0 && distance(nearest, l.xy) < l.z)
            atomicOr(tile_lights[k / 32u], 1u << (k % 32u));
    }
    barrier();

    uint i;
    if (!window_cell(i))
        return;
    ivec2 c = ivec2(gl_GlobalInvocationID.xy);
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
    work48[4u + i] = packUnorm4x8(vec4(light * 0.5, 1.0));
}
