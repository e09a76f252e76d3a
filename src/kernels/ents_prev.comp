#version 450
// Kernel "ents_prev": before the entities move, each slot's position, box and
// facing into its record of the work63 region kWork63EntPrev, for the kernels
// that look at how a slot moved this tick (displace, sprites).
#include "common.glsl"
#include "pc.glsl"
#include "bind/ents.glsl"
#include "bind/entAux.glsl"
#include "bind/ctrl.glsl"
#include "ctrl_record.glsl"
#include "entity_table.glsl"
#include "work63_layout.glsl"

KR_RECORD_GROUP

void main()
{
    uint s = gl_GlobalInvocationID.x;
    if (s >= min(ctrl[kCtrlEntitySlots], kEntitySlots))
        return;
    vec2 a = ents[s].a.xy;
    vec4 box = ents[s].box;
    uint o = kWork63EntPrev + s * kWork63EntPrevWords;
    work63[o] = floatBitsToUint(a.x);
    work63[o + 1u] = floatBitsToUint(a.y);
    work63[o + 2u] = floatBitsToUint(box.x);
    work63[o + 3u] = floatBitsToUint(box.y);
    work63[o + 4u] = floatBitsToUint(box.z);
    work63[o + 5u] = floatBitsToUint(box.w);
    work63[o + 6u] = uint(ents[s].st.y);
    work63[o + 7u] = 1u;
}
