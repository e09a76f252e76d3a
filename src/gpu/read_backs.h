#pragma once
// Const views of what the last frame's simulation copied back to the host:
// the window cells at their read-back origin, the rigid bodies' cover of the
// cells at its own origin, the entity records and the projectile slots. Valid from the simulation-fence wait until this frame's
// simulation is submitted.
#include <cstdint>

namespace kr {

struct ReadBacks {
    bool cells_read = false;           // a simulation has copied the cells back at least once
    const uint32_t* cells = nullptr;   // 1024 x 576 words; read only once cells_read is set
    int32_t cells_x = 0, cells_y = 0;  // the view origin of that copy
    const int32_t* bodies = nullptr;     // 1024 x 576, above 0 where a rigid body covers the cell
    int32_t bodies_x = 0, bodies_y = 0;  // the view origin of the last body copy, every fifth frame
    const uint8_t* entities = nullptr;
    uint32_t entity_slots = 0;
    const uint8_t* projectiles = nullptr;
    const uint32_t* lua_tasks = nullptr;  // the GPU-Lua task words; null unless KR_GPU_LUA_LOG made their copy

    // The projectile slots once a simulation has copied them, else null.
    const uint8_t* projectiles_read() const { return cells_read ? projectiles : nullptr; }
    const uint32_t* lua_tasks_read() const { return cells_read ? lua_tasks : nullptr; }
    const uint32_t* cells_if_read() const { return cells_read ? cells : nullptr; }
    const int32_t* bodies_if_read() const { return cells_read ? bodies : nullptr; }
};

}  // namespace kr
