#version 450
// Kernel "fog": the fog of war, once per tick while a player exists. The map
// in work50 holds a visibility per world block of 16 x 16 cells around the
// window; a block the player has come near is uncovered and stays uncovered
// while it is in the map. Blocks that wrap around onto a slot of another
// block start covered again. Besides the player, the fog-radius table
// (entities with a fog-of-war radius) and the fog holes uncover blocks.
// Invocations stride over the blocks of the window. The map is drawn only
// when what it is drawn from moved since fog last drew it (fog_sources.glsl:
// sky_cols, earlier in the frame, compares the key).
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/matTables.glsl"
#include "bind/sky.glsl"
#include "bind/work50.glsl"
#include "bind/ctrl.glsl"
#include "cell_state.glsl"
#include "render_view.glsl"
#include "fire_rules.glsl"
#include "fog_sources.glsl"

KR_RECORD_GROUP

const float kPlayerSight = 180.0;
const float kHoleRadius = 17.0;

float uncover(vec2 centre, vec2 at, float radius)
{
    float d = distance(centre, at);
    return clamp((radius - d) / (0.35 * radius), 0.0, 1.0);
}

void main()
{
    if (work50[kFogDueWord] == 0u)
        return;
    if (gl_GlobalInvocationID.x == 0u)
        take_fog_key();
    uint n = material_count();
    vec2 player = vec2(uintBitsToFloat(ctrl[12]), uintBitsToFloat(ctrl[13]));
    FogSources s = fog_sources(n);
    uint radii = s.radii, holes = s.holes, radius_count = s.radius_count, hole_count = s.hole_count;

    ivec2 first = fog_first_block();
    ivec2 span = ivec2(int(kGridW) / kFogBlock + 1, int(kGridH) / kFogBlock + 1);
    uint total = uint(span.x * span.y);
    uint stride = gl_NumWorkGroups.x * 64u;
    for (uint b = gl_GlobalInvocationID.x; b < total; b += stride) {
        ivec2 block = first + ivec2(int(b) % span.x, int(b) / span.x);
        uint slot = 2u * fog_slot(block);
        uint tag = fog_tag(block);
        float seen = work50[slot] == tag ? uintBitsToFloat(work50[slot + 1u]) : 0.0;
        vec2 centre = (vec2(block) + 0.5) * float(kFogBlock);
        seen = max(seen, uncover(centre, player, kPlayerSight));
        for (uint k = 0u; k < radius_count; ++k) {
            uint r = radii + 1u + 3u * k;
            vec2 at = vec2(uintBitsToFloat(matTables[r]), uintBitsToFloat(matTables[r + 1u]));
            seen = max(seen, uncover(centre, at, uintBitsToFloat(matTables[r + 2u])));
        }
        for (uint k = 0u; k < hole_count; ++k) {
            uint h = holes + 1u + 6u * k;
            vec2 at = vec2(uintBitsToFloat(matTables[h]), uintBitsToFloat(matTables[h + 1u]));
            float scale = uintBitsToFloat(matTables[h + 2u]), alpha = uintBitsToFloat(matTables[h + 3u]);
            seen = max(seen, uncover(centre, at, kHoleRadius * scale + 8.0) * clamp(alpha, 0.0, 1.0));
        }
        work50[slot] = tag;
        work50[slot + 1u] = floatBitsToUint(isnan(seen) ? 0.0 : seen);
    }
}
