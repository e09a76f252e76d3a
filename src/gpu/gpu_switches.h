#pragma once
// The GPU backend's KR_ switches, read from the environment once per process.

namespace kr {

struct GpuSwitches {
    bool part_dump = false;    // KR_PARTDUMP: read the projectile slots back with their events (a larger fprojRead)
    bool gpu_lua_log = false;  // KR_GPU_LUA_LOG: make and map the GPU Lua log read-back
    bool upload_log = false;   // KR_UPLOADLOG: print the buffer table's size and every batch of uploads
};

// Reads every switch from the environment.
GpuSwitches read_gpu_switches();
// The process's switches, read on first use (the engine's start-up).
GpuSwitches& gpu_switches();

}  // namespace kr
