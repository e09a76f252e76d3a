/*
 * Starts fresh GpuContext objects and checks what start-up leaves in them: kernels, fences,
 * timestamp pools and limits, or the exact error when a kernel cannot be loaded. The failing cases
 * load from scratch folders filled with copies of the built kernels, one of them missing or
 * overwritten. No context is loaded twice, since a failed load leaves the earlier kernels in
 * place. Several expected values belong to lavapipe, so another driver fails these tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "../scratch_folder.h"
#include "gpu/gpu_context.h"
#include "gpu/spirv.h"

namespace kr {
namespace {

namespace fs = std::filesystem;

// Turns a thrown exception into its text so that a case is one string comparison. A call that does
// not throw yields "no error", which then appears as the mismatch.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// A program folder holding the built kernels, minus the ones named.
fs::path kernel_folder(const std::string& name, std::initializer_list<std::string> without = {}) {
    // copy_file throws when its target exists, so each test needs a folder name of its own within
    // the process.
    const fs::path dir = test::process_scratch_folder() / name;
    fs::create_directories(dir);
    for (std::string_view k : kKernelNames)
        if (std::find(without.begin(), without.end(), std::string(k)) == without.end())
            fs::copy_file(fs::path(KR_TEST_BIN_DIR) / (std::string(k) + ".spv"), dir / (std::string(k) + ".spv"));
    return dir;
}

TEST(GpuStartup, LoadsEveryKernelOnLavapipe) {
    GpuContext g;
    // The device line goes to standard output during init_compute. It is captured for the check
    // and then printed again, so the test log still shows it.
    testing::internal::CaptureStdout();
    g.init_compute(KR_TEST_BIN_DIR, {});
    const std::string out = testing::internal::GetCapturedStdout();
    std::fputs(out.c_str(), stdout);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(out.rfind("GPU: llvmpipe (LLVM ", 0), 0u) << out;

    EXPECT_NE(g.queue, VK_NULL_HANDLE);
    // The single handles start on the entries for even frames; the pass stamps own pools 0 and 1,
    // the frame stamps pools 2 and 3.
    EXPECT_EQ(g.imageAvail, g.imageAvails[0]);
    EXPECT_EQ(g.passStamps, g.queryPools[0]);
    EXPECT_EQ(g.frameStamps, g.queryPools[2]);
    EXPECT_EQ(vkGetFenceStatus(g.dev, g.fence), VK_SUCCESS);  // created signalled
    EXPECT_EQ(vkGetFenceStatus(g.dev, g.fenceR), VK_SUCCESS);
    for (std::size_t i = 0; i < kKernelCount; ++i) {
        EXPECT_TRUE(g.kernels[i]) << kKernelNames[i];
        EXPECT_EQ(g.kernels[i].name, kKernelNames[i]);
        EXPECT_FALSE(g.kernels[i].bindings.empty()) << kKernelNames[i];
        EXPECT_LE(g.kernels[i].bindings.size(), g.maxStorageBuffers) << kKernelNames[i];
    }
    EXPECT_FALSE(g.gpuLua);  // GPU Lua off
}

TEST(GpuStartup, GpuLuaProgramTakesItsSlot) {
    GpuContext g;
    // The words of fx_hand are passed as the GPU Lua program, so its binding list can be compared
    // with that of the kernel loaded from the same file.
    g.init_compute(KR_TEST_BIN_DIR, read_spirv(fs::path(KR_TEST_BIN_DIR) / "fx_hand.spv"));
    ASSERT_TRUE(g.gpuLua);
    EXPECT_EQ(g.gpuLua.name, "gpu_lua");
    EXPECT_EQ(g.gpuLua.bindings, g.kernel(KernelId::fx_hand).bindings);
}

TEST(GpuStartup, MissingKernelStopsAtThatKernel) {
    const fs::path dir = kernel_folder("without_react", {"react"});
    GpuContext g;
    EXPECT_EQ(error_of([&] { g.init_compute(dir, {}); }), "cannot open shader " + (dir / "react.spv").string());
    // Loading follows this order and stops at the first failure, so the kernels ahead of react
    // must exist while react and burn must not. Steps with an empty name have no kernel to check.
    for (const KernelLoadStep& step : kKernelLoadOrder) {
        if (step.name.empty()) continue;
        if (step.id == KernelId::react) break;
        EXPECT_TRUE(g.kernel(step.id)) << step.name << " comes before react";
    }
    EXPECT_FALSE(g.kernel(KernelId::react));
    EXPECT_FALSE(g.kernel(KernelId::burn));
}

TEST(GpuStartup, BrokenKernelFilesFailCleanly) {
    const fs::path dir = kernel_folder("broken_react");
    const fs::path react = dir / "react.spv";
    // The number is the VkResult: -3 is VK_ERROR_INITIALIZATION_FAILED.
    const std::string module_error = "vkCreateShaderModule(g.dev, &mi, nullptr, &mod) failed: -3";

    // Three bytes are less than one word, so read_spirv returns an empty list without complaint
    // and the error comes from creating the shader module.
    std::ofstream(react, std::ios::binary | std::ios::trunc).write("\x03\x02\x23", 3);
    GpuContext g;
    EXPECT_EQ(error_of([&] { g.init_compute(dir, {}); }), module_error);

    // Eight bytes of something that is not SPIR-V, on a context of its own:
    // loading again over the kernels already made would replace them unfreed.
    std::ofstream(react, std::ios::binary | std::ios::trunc).write("KRNLKRNL", 8);
    GpuContext again;
    EXPECT_EQ(error_of([&] { again.init_compute(dir, {}); }), module_error);
}

TEST(GpuStartup, KernelOverTheStorageBufferLimitNamesItself) {
    GpuContext g;
    g.init_compute_device();
    // The expected text contains the limit, so a device with another one stops here with a clear
    // reason. 33 buffers is the smallest count that 32 must refuse.
    ASSERT_EQ(g.maxStorageBuffers, 32u) << "lavapipe's per-kernel limit";
    const auto words = read_spirv(fs::path(KR_TEST_KERNEL_DIR) / "storage33.spv");
    EXPECT_EQ(error_of([&] { g.make_pipeline(words, "storage33"); }),
              "kernel storage33 declares 33 storage buffers, the device allows 32 per kernel");
}

TEST(GpuStartup, KernelOverTheGroupLimitNamesItself) {
    GpuContext g;
    g.init_compute_device();
    // 64 x 32 x 1 makes 2048 invocations, twice the limit, although each side alone is within
    // 1024. Only a check of the product catches it.
    ASSERT_EQ(g.maxGroupInvocations, 1024u) << "lavapipe's group limit";
    const auto words = read_spirv(fs::path(KR_TEST_KERNEL_DIR) / "group2048.spv");
    EXPECT_EQ(error_of([&] { g.make_pipeline(words, "group2048"); }),
              "kernel group2048 runs groups of 64 x 32 x 1 invocations, the device allows 1024 in a group of at most "
              "1024 x 1024 x 1024");
}

}  // namespace
}  // namespace kr
