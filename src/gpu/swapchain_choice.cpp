/*
 * Clamps the size and image count a surface reports to the program's own limits, and insists on
 * one pixel format.
 */
#include "gpu/swapchain_choice.h"

#include <algorithm>
#include <stdexcept>

namespace kr {

VkExtent2D swapchain_extent(const VkSurfaceCapabilitiesKHR& caps) {
    VkExtent2D e = caps.currentExtent;
    // Vulkan reports this width when the swapchain is to decide the size.
    if (e.width == UINT32_MAX) e = {1280, 720};
    e.width = std::min(e.width, kMaxSwapchainWidth);
    e.height = std::min(e.height, kMaxSwapchainHeight);
    return e;
}

uint32_t swapchain_image_count(const VkSurfaceCapabilitiesKHR& caps) {
    uint32_t n = std::max(3u, caps.minImageCount);
    // A maximum of 0 means no limit; a maximum of 2 lowers the three to 2.
    if (caps.maxImageCount != 0) n = std::min(n, caps.maxImageCount);
    return n;
}

void require_swapchain_format(const std::vector<VkSurfaceFormatKHR>& formats) {
    for (const VkSurfaceFormatKHR& f : formats)
        if (f.format == VK_FORMAT_B8G8R8A8_UNORM) return;
    throw std::runtime_error("B8G8R8A8_UNORM surface format not available");
}

}  // namespace kr
