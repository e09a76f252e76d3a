#pragma once
// The whole buffer table for the demo game's materials, on one context per
// test program with every kernel loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/material_document.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "gpu/buffer_table.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_switches.h"
#include "gpu/mat_render.h"
#include "switch_guard.h"

namespace kr::test {

inline const MaterialTable& demo_materials() {
    static const MaterialTable table = [] {
        const std::filesystem::path game = KR_TEST_GAME_DIR;
        Wak wak(game / "data" / "data.wak");
        MaterialTable t;
        t.load(assemble_material_document(wak, {}));
        t.add_loose_variants();
        return t;
    }();
    return table;
}

struct DemoTable {
    GpuContext g;
    MappedBuffers mapped;
    BufferTableSizes sizes;
    std::vector<uint32_t> mats, mat_render;
    std::vector<float> mat_wang;
    CtrlStart ctrl{7, true, 3, 256.0f, 760.0f, 1.5f};

    DemoTable() {
        g.init_compute(KR_TEST_BIN_DIR, {});
        const MaterialTable& t = demo_materials();
        sizes.materials = t.size();
        mats = build_material_gpu_table(t);
        mat_render = build_mat_render_words(t);
        mat_wang = build_mat_wang(t);
    }

    void create() {
        BufferStartContents start;
        start.mats = mats;
        start.mat_render = mat_render;
        start.mat_wang = mat_wang;
        start.ctrl = ctrl;
        mapped = create_gpu_buffers(g, sizes, start);
        write_buffer_table_sets(g);
    }

    void destroy() { destroy_gpu_buffers(g, mapped); }
};

// Made once: the context with its kernels and the table without KR_GPU_LUA_LOG.
inline DemoTable& demo_table() {
    static const std::unique_ptr<DemoTable> t = [] {
        SwitchGuard no_lua_log(gpu_switches().gpu_lua_log, false);
        auto d = std::make_unique<DemoTable>();
        d->create();
        return d;
    }();
    return *t;
}

inline std::filesystem::path test_kernel(const std::string& name) {
    return std::filesystem::path(KR_TEST_KERNEL_DIR) / (name + ".spv");
}

// One dispatch of a kernel with its simulation set, waited for.
inline void run_once(GpuContext& g, const Kernel& k) {
    g.one_shot([&](VkCommandBuffer cb) {
        vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, k.pipe);
        vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, k.layout, 0, 1, &k.dset, 0, nullptr);
        vkCmdDispatch(cb, 1, 1, 1);
    });
}

// Ends a test run under the validation layer whose standard output is being
// captured: one deliberate fault last, so that an empty report means a
// working layer, and that fault must be the only one reported.
inline void expect_only_the_deliberate_fault(GpuContext& g) {
    VkBufferCreateInfo bad{};
    bad.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bad.usage = kUseStorage;
    VkBuffer zero = VK_NULL_HANDLE;
    if (vkCreateBuffer(g.dev, &bad, nullptr, &zero) == VK_SUCCESS) vkDestroyBuffer(g.dev, zero, nullptr);
    const std::string text = testing::internal::GetCapturedStdout();
    ASSERT_NE(text.find("VUID-VkBufferCreateInfo-size-00912"), std::string::npos) << text;
    const std::size_t first = text.find("Validation Error");
    EXPECT_EQ(text.find("Validation Error", first + 1), std::string::npos) << text;
}

}  // namespace kr::test
