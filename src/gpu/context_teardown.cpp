// Tear-down of the Vulkan context: every object it made, children before the
// device, the surface before the instance. A start-up that failed half-way
// leaves null handles, which the destroy calls take as nothing to do.
#include "gpu/buffer_table.h"
#include "gpu/gpu_context.h"

namespace kr {

void GpuContext::destroy_kernel(Kernel& k) {
    destroy_pipelines(dev, k);
    vkDestroyPipelineLayout(dev, k.layout, nullptr);
    vkDestroyDescriptorSetLayout(dev, k.dsl, nullptr);
    k = Kernel{};  // its sets go with the descriptor pool
}

GpuContext::~GpuContext() {
    // The present thread ends first: it uses the queue and the swapchain.
    presenter.reset();
    if (dev != VK_NULL_HANDLE) {
        // Nothing may still run on what is about to go.
        vkDeviceWaitIdle(dev);
        for (GpuBuffer* b : table_buffers(*this)) destroy_buffer(*b);
        for (Kernel& k : kernels) destroy_kernel(k);
        destroy_kernel(gpuLua);
        vkDestroyDescriptorPool(dev, dpool, nullptr);
        vkDestroyPipelineLayout(dev, pl, nullptr);
        vkDestroyCommandPool(dev, pool, nullptr);  // frees cmd and cmdR
        for (VkQueryPool q : queryPools) vkDestroyQueryPool(dev, q, nullptr);
        vkDestroyFence(dev, fence, nullptr);
        vkDestroyFence(dev, fenceR, nullptr);
        for (VkSemaphore s : imageAvails) vkDestroySemaphore(dev, s, nullptr);
        for (VkSemaphore s : renderDone) vkDestroySemaphore(dev, s, nullptr);
        // Only a window's device has the swapchain functions at all.
        if (swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(dev, swapchain, nullptr);
        vkDestroyDevice(dev, nullptr);
    }
    if (inst != VK_NULL_HANDLE) {
        if (surf != VK_NULL_HANDLE) vkDestroySurfaceKHR(inst, surf, nullptr);
        vkDestroyInstance(inst, nullptr);
    }
}

}  // namespace kr
