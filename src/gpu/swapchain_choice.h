#pragma once
// The choices a swapchain is made with, from what the surface reports.
#include <cstdint>
#include <vector>

#include <vulkan/vulkan.h>

namespace kr {

constexpr uint32_t kMaxSwapchainWidth = 2560, kMaxSwapchainHeight = 1440;

// The surface's current size; 1280 x 720 when it reports none; never above
// 2560 x 1440.
VkExtent2D swapchain_extent(const VkSurfaceCapabilitiesKHR& caps);

// At least three images, as many as the surface needs, no more than it allows.
uint32_t swapchain_image_count(const VkSurfaceCapabilitiesKHR& caps);

// The picture is copied as B8G8R8A8_UNORM bytes; throws when the surface
// cannot show that format.
void require_swapchain_format(const std::vector<VkSurfaceFormatKHR>& formats);

}  // namespace kr
