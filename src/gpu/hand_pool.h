#pragma once
// The HandPool: the engine core's pictures of held things in the word pool
// fxTex (binding 34) from word kFxPoolEngineBase on, which fx_hand draws.
// Word numbers count from that base; kernels/include/hand_pool.glsl holds the
// same layout for the kernel.
#include <cstdint>

namespace kr {

namespace hand_pool {
inline constexpr uint32_t arm_present = 0;  // 1 when the arm is drawn
inline constexpr uint32_t arm_texels = 1;   // fxTex word index of the arm texels
inline constexpr uint32_t arm_size = 2;     // width, height (int)
inline constexpr uint32_t arm_root = 4;     // offset x, y from the player's record position (float)
inline constexpr uint32_t arm_pivot = 6;    // pivot x, y on the arm picture (float)
inline constexpr uint32_t arm_hand = 8;     // hand point x, y on the arm picture (float)
inline constexpr uint32_t arm_texel_words = 16;
inline constexpr uint32_t cape_present = 48;
inline constexpr uint32_t cape_origin = 49;  // offset x, y from the player's record position (float)
inline constexpr uint32_t cape_texels = 64;  // 32 x 32
inline constexpr uint32_t cape_side = 32;
inline constexpr uint32_t pictures = 1088;  // cached held-item pictures up to npc_count
inline constexpr uint32_t npc_count = 32640;
inline constexpr uint32_t npc_records = 32641;  // record i at npc_records + 12 i
inline constexpr uint32_t npc_words = 12;
inline constexpr uint32_t npc_max = 10;
}  // namespace hand_pool

// One NPC hand record's ten written words.
struct NpcHandRecord {
    int32_t slot_plus_one = 0;
    uint32_t picture = 0;  // fxTex word index
    float width = 0, height = 0;
    int32_t grip_x = 0;
    float grip_y = 0;
    float facing_x4 = 0;
    float box_middle_y = 0;
    float aim_x = 0, aim_y = 0;
};

static_assert(sizeof(NpcHandRecord) == 40);

}  // namespace kr
