#pragma once
// The GPU-Lua completion log: every task the GPU finished since the last
// look, once per task frame, with its projectile's gravity and position.
#include <cstdint>
#include <vector>

namespace kr {

inline constexpr uint32_t kLuaTaskSlots = 32768;
inline constexpr uint32_t kLuaTaskWords = 4;  // serial, frame, state, fault code
inline constexpr uint32_t kLuaTaskDone = 2;

struct GpuLuaCompletions {
    std::vector<uint32_t> frames = std::vector<uint32_t>(kLuaTaskSlots, 0);  // the frame last printed per slot
};

// tasks: the read-back task words; projectiles: the read-back projectile records (FProj). Prints a line for
// every done task whose frame differs from the one remembered for its slot.
void print_gpu_lua_completions(GpuLuaCompletions& log, const uint32_t* tasks, const uint8_t* projectiles);

}  // namespace kr
