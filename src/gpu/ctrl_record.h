#pragma once
// The control block shared by the host and the kernels (binding 23): 5,296
// bytes of 32-bit words. The kernels see the same word numbers through
// kernels/include/ctrl_record.glsl.
#include <array>
#include <cstdint>

namespace kr {

inline constexpr uint64_t kCtrlBytes = 5296;
inline constexpr uint32_t kCtrlWords = kCtrlBytes / 4;

// Word numbers. Words 0 to 3 are the kernels' vector `inp`.
enum CtrlWord : uint32_t {
    kCtrlMoveX = 0,        // -1, 0 or 1
    kCtrlUp = 1,           // jump / levitate
    kCtrlKick = 2,         // 1 on the frame of a kick
    kCtrlEntitySlots = 3,  // GPU entity slots in use (inp.w)
    kCtrlTick = 4,
    kCtrlPlayerPresent = 5,
    kCtrlAttackHits = 6,  // int, creature attack hits on the player so far; 0 while no kernel counts them
    kCtrlAimX = 8,        // aim cell relative to the window, -1 for none
    kCtrlAimY = 9,
    kCtrlDown = 10,
    kCtrlCreatureProjectile = 11,  // projectile type of a creature without its own
    kCtrlPlayerX = 12,             // float, written back by the kernels
    kCtrlPlayerY = 13,             // float
    kCtrlPlayerHp = 14,            // float, the player's hit points, written back by the kernels
    kCtrlPlayerFacing = 15,        // float, the player's facing: >= 0 right
    kCtrlPlayerFlight = 16,        // float, the player's flight budget left, 0 to 1
    kCtrlPlayerAir = 18,           // float, the player's air in the lungs, 0 to 1 (1 full)
    kCtrlCamOffsetX = 20,          // float, camera's sub-cell offset from the window centre
    kCtrlCamOffsetY = 21,          // float
    kCtrlRenderAlpha = 22,         // float, 0 to 1
    kCtrlGravityScale = 23,        // float
    kCtrlReverseOrder = 24,        // tests: 1 walks the invocations of order-free kernels backwards (lane_order.glsl)
    kCtrlBlindness = 35,           // float, the player's blindness 0 to 1, by which the render darkens the world
    // Counters of the player's life that the entities kernel counts and the host reads and zeroes each frame.
    kCtrlPlayerDeaths = 37,  // float, deaths put back at the spawn point
    kCtrlSavingGraces = 38,  // int, fatal hits a saving grace held at 1 hp
    kCtrlExtraLives = 39,    // int, fatal hits an extra life undid
};

struct CtrlStart {
    uint32_t entity_slots = 0;
    bool player_present = false;
    int32_t creature_projectile = -1;
    float spawn_x = 0.0f, spawn_y = 0.0f;
    float gravity_scale = 1.0f;
};

// Every word of the block as it is written at start-up.
std::array<uint32_t, kCtrlWords> ctrl_start_words(const CtrlStart& s);

}  // namespace kr
