/*
 * Turns three environment variables into flags by presence alone, so a value of 0 also switches
 * one on; the first gpu_switches call stores the result that later calls share.
 */
#include "gpu/gpu_switches.h"

#include <cstdlib>

namespace kr {

GpuSwitches read_gpu_switches() {
    GpuSwitches s;
    s.part_dump = std::getenv("KR_PARTDUMP") != nullptr;
    s.gpu_lua_log = std::getenv("KR_GPU_LUA_LOG") != nullptr;
    s.upload_log = std::getenv("KR_UPLOADLOG") != nullptr;
    return s;
}

GpuSwitches& gpu_switches() {
    static GpuSwitches switches = read_gpu_switches();
    return switches;
}

}  // namespace kr
