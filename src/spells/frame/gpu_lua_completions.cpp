/*
 * Scans the task table for finished tasks and prints one line for each whose frame number is new
 * for its slot, remembering that number so repeated read-backs of the same result stay silent.
 */
#include "spells/frame/gpu_lua_completions.h"

#include <cstdio>
#include <cstring>

#include "gpu/projectile_table.h"

namespace kr {

void print_gpu_lua_completions(GpuLuaCompletions& log, const uint32_t* tasks, const uint8_t* projectiles) {
    if (!tasks) return;
    for (uint32_t slot = 0; slot < kLuaTaskSlots; ++slot) {
        const uint32_t* task = tasks + size_t(slot) * kLuaTaskWords;
        // Remembered frames start at 0, so a finished task of frame 0 is not printed on a fresh
        // log.
        if (task[2] != kLuaTaskDone || task[1] == log.frames[slot]) continue;
        log.frames[slot] = task[1];
        FProj p;
        if (projectiles) std::memcpy(&p, projectiles + size_t(slot) * kProjectileRecordBytes, sizeof p);
        std::printf("GPU Lua complete frame %u slot %d serial %u fault %u gravity %.7g position %.3f %.3f%c", task[1],
                    int(slot), task[0], task[3], double(p.b.z) * 3600.0, double(p.a.x), double(p.a.y), '\n');
    }
}

}  // namespace kr
