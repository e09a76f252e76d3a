#version 450
// Writes the push block into words 0 to 31 of binding 0 and appends pass_ to
// the log that starts at word 33, word 32 counting the entries.
#include "pc.glsl"

layout(local_size_x = 1) in;
layout(std430, set = 0, binding = 0) buffer Out { int words[]; };

void main()
{
    int f[32] = int[32](pc.gw, pc.gh, pc.ow, pc.oh, pc.scale, pc.frame, pc.pass_, pc.brush_x, pc.brush_y,
                        pc.brush_r, pc.brush_mat, pc.seed, pc.view_x, pc.view_y, pc.area_ox, pc.area_oy, pc.pw,
                        pc.ph, pc.m_rock, pc.m_soil, pc.m_sand, pc.m_wet, pc.shift_x, pc.shift_y, pc.shift_mode,
                        pc.scene_x0, pc.scene_y0, pc.scene_w, pc.scene_h, pc.bg_w, pc.bg_h, pc.ent_count);
    for (int i = 0; i < 32; ++i)
        words[i] = f[i];
    int n = atomicAdd(words[32], 1);
    words[33 + n] = pc.pass_;
}
