// The two submits of a frame: the simulation fenced by fence, the render by
// fenceR. The host waits for the last simulation at the start of a frame and
// for the last render just before it submits the new simulation, so it always
// records one frame ahead of the device.
#include <stdexcept>
#include <string>
#include <utility>

#include "gpu/gpu_context.h"
#include "gpu/vk_check.h"

namespace kr {

bool GpuContext::begin_frame(uint64_t frame) {
    GpuContext& g = *this;
    KR_VK(vkWaitForFences(g.dev, 1, &g.fence, VK_TRUE, UINT64_MAX));
    simPending = false;
    passStamps = queryPools[frame % 2];
    frameStamps = queryPools[2 + frame % 2];
    imageAvail = imageAvails[frame % 2];

    // A surface that went out of date between frames gets a new swapchain and
    // one more try; only when that fails too does the run end.
    for (int attempt = 0;; ++attempt) {
        const VkResult r = vkAcquireNextImageKHR(dev, swapchain, UINT64_MAX, imageAvail, VK_NULL_HANDLE, &image_index);
        if (r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR) break;
        if (r == VK_ERROR_OUT_OF_DATE_KHR && attempt == 0) {
            KR_VK(vkDeviceWaitIdle(g.dev));
            recreate_swapchain();
            continue;
        }
        if (r == VK_ERROR_OUT_OF_DATE_KHR) return false;
        throw std::runtime_error("vkAcquireNextImageKHR failed");
    }
    KR_VK(vkResetFences(g.dev, 1, &g.fence));
    return true;
}

void GpuContext::submit_simulation() {
    GpuContext& g = *this;
    KR_VK(vkEndCommandBuffer(g.cmd));
    KR_VK(vkWaitForFences(g.dev, 1, &g.fenceR, VK_TRUE, UINT64_MAX));
    KR_VK(vkResetFences(g.dev, 1, &g.fenceR));

    VkSubmitInfo s1{};
    s1.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    s1.commandBufferCount = 1;
    s1.pCommandBuffers = &cmd;
    KR_VK(vkQueueSubmit(g.queue, 1, &s1, g.fence));
    simPending = true;

    std::swap(cmd, cmdR);
    KR_VK(vkResetCommandBuffer(g.cmd, 0));
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    KR_VK(vkBeginCommandBuffer(g.cmd, &bi));
}

void GpuContext::submit_render() {
    GpuContext& g = *this;
    KR_VK(vkEndCommandBuffer(g.cmd));
    const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
    VkSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    si.waitSemaphoreCount = 1;
    si.pWaitSemaphores = &imageAvail;
    si.pWaitDstStageMask = &wait_stage;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &cmd;
    si.signalSemaphoreCount = 1;
    si.pSignalSemaphores = &renderDone[image_index];
    KR_VK(vkQueueSubmit(g.queue, 1, &si, g.fenceR));
    std::swap(cmd, cmdR);
}

void GpuContext::present(int tick) {
    VkPresentInfoKHR pi{};
    pi.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &renderDone[image_index];
    pi.swapchainCount = 1;
    pi.pSwapchains = &swapchain;
    pi.pImageIndices = &image_index;
    const VkResult r = vkQueuePresentKHR(queue, &pi);
    if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR && r != VK_ERROR_OUT_OF_DATE_KHR)
        throw std::runtime_error("present failed (VkResult " + std::to_string(static_cast<int>(r)) + ", frame " +
                                 std::to_string(tick) + ")");
}

}  // namespace kr
