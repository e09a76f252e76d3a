// The GPU-Lua completion log: a done task is printed once per task frame, with
// its projectile's gravity and position; pending tasks and no read-back print nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu/projectile_table.h"
#include "spells/frame/gpu_lua_completions.h"

namespace kr {
namespace {

TEST(GpuLuaCompletions, EachDoneTaskOncePerFrame) {
    std::vector<uint32_t> tasks(size_t(kLuaTaskSlots) * kLuaTaskWords, 0);
    std::vector<uint8_t> projectiles(size_t(kLuaTaskSlots) * kProjectileRecordBytes, 0);
    FProj p;
    p.a = {12.5f, -3.25f, 0, 0};
    p.b.z = 1.0f / 3600.0f;
    std::memcpy(projectiles.data() + 7 * kProjectileRecordBytes, &p, sizeof p);
    const auto task = [&tasks](uint32_t slot, uint32_t serial, uint32_t frame, uint32_t state, uint32_t fault) {
        uint32_t* t = tasks.data() + size_t(slot) * kLuaTaskWords;
        t[0] = serial, t[1] = frame, t[2] = state, t[3] = fault;
    };
    task(7, 41, 30, kLuaTaskDone, 0);
    task(9, 42, 30, 1 + 256, 0);  // still pending
    GpuLuaCompletions log;
    testing::internal::CaptureStdout();
    print_gpu_lua_completions(log, tasks.data(), projectiles.data());
    print_gpu_lua_completions(log, tasks.data(), projectiles.data());
    task(7, 43, 31, kLuaTaskDone, 3);
    print_gpu_lua_completions(log, tasks.data(), projectiles.data());
    print_gpu_lua_completions(log, nullptr, projectiles.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "GPU Lua complete frame 30 slot 7 serial 41 fault 0 gravity 1 position 12.500 -3.250\n"
              "GPU Lua complete frame 31 slot 7 serial 43 fault 3 gravity 1 position 12.500 -3.250\n");
}

}  // namespace
}  // namespace kr
