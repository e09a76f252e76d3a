// One-shot submits on cmd: fills, buffer copies and the waits they need.
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "gpu/gpu_context.h"
#include "gpu/vk_check.h"

namespace kr {

void GpuContext::wait_sim_fence() {
    // simPending is cleared only once the wait has succeeded, so further calls return at once. The
    // fence is not reset here.
    if (!simPending) return;
    VkDevice dev = this->dev;
    KR_VK(vkWaitForFences(dev, 1, &fence, VK_TRUE, UINT64_MAX));
    simPending = false;
}

void GpuContext::one_shot(const std::function<void(VkCommandBuffer)>& record) {
    // cmd is recorded anew below, which Vulkan forbids while the device may still be running it.
    wait_sim_fence();
    VkCommandBuffer cmd = this->cmd;
    VkQueue queue = this->queue;
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    KR_VK(vkBeginCommandBuffer(cmd, &bi));
    record(cmd);
    KR_VK(vkEndCommandBuffer(cmd));
    VkSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &cmd;
    // Vulkan wants one thread at a time on a queue, and the present thread uses this one under the
    // same lock. It is held through the idle wait, so a present asked for meanwhile waits too.
    const std::lock_guard<std::mutex> lock(queueLock);
    KR_VK(vkQueueSubmit(queue, 1, &si, VK_NULL_HANDLE));
    KR_VK(vkQueueWaitIdle(queue));
}

void GpuContext::zero_now(GpuBuffer& b, uint64_t offset, uint64_t size) {
    // VK_WHOLE_SIZE is a marker with all bits set, not a length, so it skips the range and
    // multiple-of-4 tests; the offset is still tested for alignment.
    if (size != VK_WHOLE_SIZE) check_write_range(b, offset, size);
    if (offset % 4 != 0 || (size != VK_WHOLE_SIZE && size % 4 != 0))
        throw std::runtime_error("zero_now needs an offset and size in whole 32-bit words");
    // Vulkan does not allow a fill of size 0.
    if (size == 0) return;
    one_shot([&](VkCommandBuffer cb) { vkCmdFillBuffer(cb, b.buf, offset, size, 0); });
}

void GpuContext::copy_now(GpuBuffer& src, uint64_t src_offset, GpuBuffer& dst, uint64_t dst_offset, uint64_t size) {
    check_write_range(src, src_offset, size);
    check_write_range(dst, dst_offset, size);
    if (size == 0) return;
    one_shot([&](VkCommandBuffer cb) {
        const VkBufferCopy region{src_offset, dst_offset, size};
        vkCmdCopyBuffer(cb, src.buf, dst.buf, 1, &region);
    });
}

}  // namespace kr
