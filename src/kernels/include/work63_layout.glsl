#ifndef KR_WORK63_LAYOUT_GLSL
#define KR_WORK63_LAYOUT_GLSL
// The kernel scratch buffer work63 (8,912,896 bytes = 2,228,224 words,
// zeroed at tick 0), one named region per user. Regions never overlap.
#include "bind/work63.glsl"

// Entity slots before this tick's move, written by ents_prev and read by
// displace and sprites: per slot kWork63EntPrevWords words:
//   0, 1   previous a.x, a.y (float bits)
//   2..5   previous box (float bits)
//   6      previous st.y (facing)
//   7      1 once the slot has been seen by ents_prev
const uint kWork63EntPrev = 0u;
const uint kWork63EntPrevWords = 8u;
const uint kWork63EntPrevEnd = kWork63EntPrev + 4096u * kWork63EntPrevWords;  // 32,768
#endif
