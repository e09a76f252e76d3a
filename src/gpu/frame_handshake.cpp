// The two submits of a frame: the simulation fenced by fence, the render by
// fenceR. The host waits for the last simulation at the start of a frame and
// for the last render just before it submits the new simulation, so it always
// records one frame ahead of the device. The present and the acquire of the
// next image run on the present thread: the next frame's work begins while
// the device still draws and the window system still copies this one.
#include <mutex>
#include <stdexcept>
#include <utility>

#include "gpu/gpu_context.h"
#include "gpu/timestamps.h"
#include "gpu/vk_check.h"

namespace kr {

void GpuContext::begin_frame(uint64_t frame) {
    GpuContext& g = *this;
    KR_VK(vkWaitForFences(g.dev, 1, &g.fence, VK_TRUE, UINT64_MAX));
    simPending = false;
    select_timestamp_pools(g, frame);
    imageAvail = imageAvails[frame % 2];
    presenter->acquire(imageAvail);
    KR_VK(vkResetFences(g.dev, 1, &g.fence));
}

bool GpuContext::take_image() {
    // A surface that went out of date between frames gets a new swapchain and
    // one more try; only when that fails too does the run end. The present
    // thread has nothing left to do once its acquire is in.
    AcquiredImage a = presenter->acquired();
    if (a.result == VK_ERROR_OUT_OF_DATE_KHR) {
        wait_idle();
        recreate_swapchain();
        presenter->acquire(imageAvail);
        a = presenter->acquired();
    }
    if (a.result == VK_ERROR_OUT_OF_DATE_KHR) return false;
    if (a.result != VK_SUCCESS && a.result != VK_SUBOPTIMAL_KHR)
        throw std::runtime_error("vkAcquireNextImageKHR failed");
    image_index = a.image;
    return true;
}

void GpuContext::wait_idle() {
    GpuContext& g = *this;
    if (presenter) presenter->drain();
    const std::lock_guard<std::mutex> lock(queueLock);
    KR_VK(vkDeviceWaitIdle(g.dev));
}

void GpuContext::wait_last_render() {
    GpuContext& g = *this;
    if (!renderPending) return;
    KR_VK(vkWaitForFences(g.dev, 1, &g.fenceR, VK_TRUE, UINT64_MAX));
    KR_VK(vkResetFences(g.dev, 1, &g.fenceR));
    renderPending = false;
}

void GpuContext::submit_simulation() {
    GpuContext& g = *this;
    KR_VK(vkEndCommandBuffer(g.cmd));
    wait_last_render();

    VkSubmitInfo s1{};
    s1.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    s1.commandBufferCount = 1;
    s1.pCommandBuffers = &cmd;
    {
        const std::lock_guard<std::mutex> lock(queueLock);
        KR_VK(vkQueueSubmit(g.queue, 1, &s1, g.fence));
    }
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
    {
        const std::lock_guard<std::mutex> lock(queueLock);
        KR_VK(vkQueueSubmit(g.queue, 1, &si, g.fenceR));
    }
    renderPending = true;
    std::swap(cmd, cmdR);
}

void GpuContext::present(int tick) { presenter->present(image_index, tick); }

}  // namespace kr
