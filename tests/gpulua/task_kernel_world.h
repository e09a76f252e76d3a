#pragma once
// The GPU Lua kernel on lavapipe without the engine: the seven buffers it
// declares, host-visible so the test writes and reads them in place, and two
// pipelines over the same programs: the real task kernel, and a probe whose
// main runs one program per slot and keeps its whole result.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/material_gpu.h"
#include "gpu/ctrl_record.h"
#include "gpu/gpu_context.h"
#include "gpu/projectile_table.h"
#include "gpu/push_constants.h"
#include "gpu_lua_test_game.h"
#include "gpulua/gpu_lua_glsl.h"
#include "gpulua/gpu_lua_program_set.h"
#include "gpulua/lua_tasks.h"
#include "gpulua/spirv_compiler.h"

namespace kr::test {

inline const std::string kNativeCompiler = std::string(KR_TEST_BIN_DIR) + "/" + kShadercLibraryName;

// The probe's main: slot i runs program luaTasks[i].z on its projectile with
// no owner (through the neighbour dispatch when luaTasks[i].w is 1) and keeps
// the result in its task slot.
inline constexpr const char* kProbeMain = R"(
layout(std430, set = 0, binding = 64) buffer LuaTasks { uvec4 luaTasks[]; };
void main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= 64u) return;
    FProj p = fprojs[id];
    uvec4 task = luaTasks[id];
    luaTasks[id] = task.w == 1u ? krp_neighbor_dispatch(task.z, p, vec3(0.0)) : krp_dispatch(task.z, p, vec3(0.0), 0.0);
    fprojs[id] = p;
}
)";

struct HostMapped {
    GpuBuffer b;
    void* map = nullptr;
    template <typename T>
    T* as() const {
        return static_cast<T*>(map);
    }
};

class TaskKernelWorld {
public:
    static constexpr uint32_t kEntWords = 116;              // 464 bytes
    static constexpr uint32_t kTypeFlagsWord = 11 * 4 + 1;  // y of entry 11 of a type's 18

    // `scripts`: program number -> Lua text (register machine unless the path is a lowered table row).
    explicit TaskKernelWorld(const std::map<uint32_t, std::pair<std::string, std::string>>& scripts) {
        std::vector<std::pair<uint32_t, GpuLuaProgramSet>> programs;
        for (const auto& [program, script] : scripts)
            programs.emplace_back(program, translate_gpu_lua_script(script.second, DemoReader{}, script.first));
        set = join_gpu_lua_programs(std::move(programs));

        g.init_compute_device();
        make(cells, 64 * 64 * 4);
        make(mats, kMaterialUniformBytes, kUseUniform);  // the material records, a uniform buffer
        make(ents, 8 * kEntWords * 4);
        make(ctrl, 256);
        make(types, 512 * 18 * 16);
        make(fx, 16 + kProjectileSlots * sizeof(FProj));
        make(tasks, lua_tasks::kBufferBytes);
        BindingTable t{};
        t.fill(&fx.b);
        t[0] = &cells.b;
        t[68] = &mats.b;
        t[22] = &ents.b;
        t[23] = &ctrl.b;
        t[33] = &types.b;
        t[36] = &fx.b;
        t[64] = &tasks.b;
        kernel = g.make_pipeline(compile_glsl_to_spirv(set.glsl, kNativeCompiler), "gpu_lua");
        std::string probe_glsl;
        probe_glsl.append(gpu_lua_prelude).append(gpu_lua_raytrace).append(set.functions).append(kProbeMain);
        probe = g.make_pipeline(compile_glsl_to_spirv(probe_glsl, kNativeCompiler), "gpu_lua_probe");
        g.write_kernel_sets(kernel, t, t);
        g.write_kernel_sets(probe, t, t);
        pc.gw = 64;
        pc.gh = 64;
    }
    ~TaskKernelWorld() {
        g.destroy_kernel(kernel);
        g.destroy_kernel(probe);
        for (HostMapped* h : {&cells, &mats, &ents, &ctrl, &types, &fx, &tasks}) {
            vkUnmapMemory(g.dev, h->b.mem);
            g.destroy_buffer(h->b);
        }
    }

    // FxState: four counters, then the slots.
    FProj& slot(uint32_t i) { return *reinterpret_cast<FProj*>(fx.as<uint8_t>() + 16 + i * sizeof(FProj)); }
    uint32_t* task(uint32_t entry) { return tasks.as<uint32_t>() + entry * 4; }
    void set_task(uint32_t entry, uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
        const uint32_t v[4] = {x, y, z, w};
        std::memcpy(task(entry), v, 16);
    }
    std::vector<uint32_t> task_words(uint32_t entry) { return {task(entry), task(entry) + 4}; }
    // A live projectile of `type` with `serial` at (x, y).
    FProj& live(uint32_t i, int32_t type, int32_t serial, float x = 10, float y = 10) {
        FProj& p = slot(i);
        p = FProj{};
        p.a.x = x;
        p.a.y = y;
        p.d.x = type;
        p.d.w = serial;
        return p;
    }
    void set_type_flags(uint32_t type, uint32_t flags) { types.as<uint32_t>()[type * 18 * 4 + kTypeFlagsWord] = flags; }
    void set_entity(uint32_t slot, float x, float y, int32_t st_w) {
        float* e = ents.as<float>() + slot * kEntWords;
        e[0] = x;
        e[1] = y;
        std::memcpy(e + 19, &st_w, 4);
    }
    void set_entity_count(int32_t n) { ctrl.as<int32_t>()[kCtrlEntitySlots] = n; }
    // No projectiles, tasks or fields.
    void clear() {
        std::memset(fx.map, 0, fx.b.size);
        std::memset(tasks.map, 0, tasks.b.size);
    }

    void run(const Kernel& k, uint32_t groups) {
        g.one_shot([&](VkCommandBuffer cb) {
            vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, k.pipe);
            vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, k.layout, 0, 1, &k.dset, 0, nullptr);
            vkCmdPushConstants(cb, k.layout, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(PC), &pc);
            vkCmdDispatch(cb, groups, 1, 1);
        });
    }
    // The task kernel over all slots, as the frame dispatches it.
    void run_kernel(int frame) {
        pc.frame = frame;
        run(kernel, 512);
    }
    // The probe over slots 0 to 63.
    void run_probe() { run(probe, 1); }

    GpuContext g;
    GpuLuaProgramSet set;
    HostMapped cells, mats, ents, ctrl, types, fx, tasks;
    Kernel kernel, probe;
    PC pc;

private:
    void make(HostMapped& h, uint64_t size, VkBufferUsageFlags extra_usage = 0) {
        g.make_buffer(h.b, size, kUseStorage | kUseSrc | kUseDst | extra_usage, kMemHost);
        vkMapMemory(g.dev, h.b.mem, 0, VK_WHOLE_SIZE, 0, &h.map);
        std::memset(h.map, 0, size);
    }
};

}  // namespace kr::test
