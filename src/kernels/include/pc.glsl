#ifndef KR_PC_GLSL
#define KR_PC_GLSL
// The 128-byte push block every kernel sees; the host's PC struct in
// gpu/push_constants.h has the same 32 fields at the same offsets.
layout(push_constant) uniform PushBlock {
    int gw;         //   0
    int gh;         //   4
    int ow;         //   8
    int oh;         //  12
    int scale;      //  16
    int frame;      //  20
    int pass_;      //  24
    int brush_x;    //  28
    int brush_y;    //  32
    int brush_r;    //  36
    int brush_mat;  //  40
    int seed;       //  44
    int view_x;     //  48
    int view_y;     //  52
    int area_ox;    //  56
    int area_oy;    //  60
    int pw;         //  64
    int ph;         //  68
    int m_rock;     //  72
    int m_soil;     //  76
    int m_sand;     //  80
    int m_wet;      //  84
    int shift_x;    //  88
    int shift_y;    //  92
    int shift_mode; //  96
    int scene_x0;   // 100
    int scene_y0;   // 104
    int scene_w;    // 108
    int scene_h;    // 112
    int bg_w;       // 116
    int bg_h;       // 120
    int ent_count;  // 124
} pc;
#endif
