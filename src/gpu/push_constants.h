/*
 * Holds the parameters of one dispatch as thirty-two 32-bit integers. Host code fills a PC and
 * hands it to push_pc or a PassRecorder, and the recorder compares whole blocks byte by byte to
 * skip a repeated push. That comparison relies on the block having no padding, which members of
 * one 4-byte type guarantee.
 */
#pragma once
// The 128-byte push block that every kernel sees (kernels/include/pc.glsl).
#include <cstddef>
#include <cstdint>

namespace kr {

struct PC {
    int32_t gw = 0, gh = 0;  // cell window size
    int32_t ow = 0, oh = 0;  // output size in pixels
    // 16 is one pixel per cell, 40 is two and a half.
    int32_t scale = 0;       // pixels per cell, in sixteenths
    int32_t frame = 0;       // simulation time
    int32_t pass_ = 0;       // sub-pass selector of the bound kernel
    int32_t brush_x = 0, brush_y = 0, brush_r = 0, brush_mat = 0;
    int32_t seed = 0;
    int32_t view_x = 0, view_y = 0;
    int32_t area_ox = 0, area_oy = 0;
    int32_t pw = 0, ph = 0;
    int32_t m_rock = 0, m_soil = 0, m_sand = 0, m_wet = 0;
    int32_t shift_x = 0, shift_y = 0, shift_mode = 0;
    int32_t scene_x0 = 0, scene_y0 = 0, scene_w = 0, scene_h = 0;
    int32_t bg_w = 0, bg_h = 0;
    int32_t ent_count = 0;  // number of sprite instances
};

// Vulkan promises only 128 bytes of push constants on every device, so the block is full.
static_assert(sizeof(PC) == 128);
// Swapping two members would leave the size at 128, so these offset checks are what catches it.
static_assert(offsetof(PC, gw) == 0 && offsetof(PC, gh) == 4 && offsetof(PC, ow) == 8 && offsetof(PC, oh) == 12);
static_assert(offsetof(PC, scale) == 16 && offsetof(PC, frame) == 20 && offsetof(PC, pass_) == 24);
static_assert(offsetof(PC, brush_x) == 28 && offsetof(PC, brush_y) == 32 && offsetof(PC, brush_r) == 36);
static_assert(offsetof(PC, brush_mat) == 40 && offsetof(PC, seed) == 44);
static_assert(offsetof(PC, view_x) == 48 && offsetof(PC, view_y) == 52);
static_assert(offsetof(PC, area_ox) == 56 && offsetof(PC, area_oy) == 60);
static_assert(offsetof(PC, pw) == 64 && offsetof(PC, ph) == 68);
static_assert(offsetof(PC, m_rock) == 72 && offsetof(PC, m_soil) == 76);
static_assert(offsetof(PC, m_sand) == 80 && offsetof(PC, m_wet) == 84);
static_assert(offsetof(PC, shift_x) == 88 && offsetof(PC, shift_y) == 92 && offsetof(PC, shift_mode) == 96);
static_assert(offsetof(PC, scene_x0) == 100 && offsetof(PC, scene_y0) == 104);
static_assert(offsetof(PC, scene_w) == 108 && offsetof(PC, scene_h) == 112);
static_assert(offsetof(PC, bg_w) == 116 && offsetof(PC, bg_h) == 120 && offsetof(PC, ent_count) == 124);

}  // namespace kr
