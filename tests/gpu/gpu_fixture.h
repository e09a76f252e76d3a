#pragma once
// One Vulkan context per test program, started without a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "gpu/gpu_context.h"

namespace kr::test {

inline GpuContext& gpu() {
    // Owned, so the device is torn down at exit like the engine's.
    static const std::unique_ptr<GpuContext> g = [] {
        auto ctx = std::make_unique<GpuContext>();
        ctx->init_compute_device();
        ctx->make_staging_buffers(4096);
        return ctx;
    }();
    return *g;
}

inline std::filesystem::path test_kernel(const std::string& name) {
    return std::filesystem::path(KR_TEST_KERNEL_DIR) / (name + ".spv");
}

// A host-visible buffer the test can read through a mapping.
struct HostBuffer {
    GpuBuffer b;
    void* map = nullptr;
    explicit HostBuffer(uint64_t size) {
        gpu().make_buffer(b, size, kUseStorage | kUseSrc | kUseDst, kMemHost);
        vkMapMemory(gpu().dev, b.mem, 0, VK_WHOLE_SIZE, 0, &map);
    }
    ~HostBuffer() {
        vkUnmapMemory(gpu().dev, b.mem);
        gpu().destroy_buffer(b);
    }
    template <typename T>
    T* as() {
        return static_cast<T*>(map);
    }
};

// The bytes of a device buffer, copied out through a host buffer.
inline std::vector<uint8_t> read_back(GpuBuffer& src) {
    HostBuffer h(src.size);
    gpu().copy_now(src, 0, h.b, 0, src.size);
    const auto* p = h.as<uint8_t>();
    return {p, p + src.size};
}

}  // namespace kr::test

namespace kr::test {

// Records into cmd, submits it and waits for the queue.
template <typename Record>
void submit_now(Record record) {
    GpuContext& g = gpu();
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(g.cmd, &bi);
    record();
    vkEndCommandBuffer(g.cmd);
    VkSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &g.cmd;
    vkQueueSubmit(g.queue, 1, &si, VK_NULL_HANDLE);
    vkQueueWaitIdle(g.queue);
}

// A table with the same buffer under every binding.
inline BindingTable table_of(const GpuBuffer& b) {
    BindingTable t{};
    t.fill(&b);
    return t;
}

}  // namespace kr::test
