#version 450
// Kernel "clip_half": the clip frame at half size, each pixel of work58 the
// mean of the 2 x 2 pixels of work60 (the picture without the HUD) it covers.
#include "common.glsl"
#include "pc.glsl"
#include "bind/work58.glsl"
#include "bind/work60.glsl"
#include "bind/ctrl.glsl"
#include "bind/sky.glsl"
#include "render_view.glsl"

KR_WINDOW_GROUP

void main()
{
    view_init();
    uvec2 half_size = uvec2(pc.ow, pc.oh) / 2u;
    uvec2 p = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(p, half_size)) || p.y * half_size.x + p.x >= uint(work58.length()))
        return;
    uint ow = uint(pc.ow);
    uint src = 2u * p.y * ow + 2u * p.x;
    vec4 sum = argb_unpack(work60[src]) + argb_unpack(work60[src + 1u]) + argb_unpack(work60[src + ow])
             + argb_unpack(work60[src + ow + 1u]);
    sum *= 0.25;
    work58[p.y * half_size.x + p.x] = argb_pack(sum.rgb, sum.a);
}
