/*
 * Checks the swapchain's extent, image count and format choices as plain function calls on made-up
 * surface values, without a window or a device.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "gpu/swapchain_choice.h"

namespace {

VkSurfaceCapabilitiesKHR caps(uint32_t w, uint32_t h, uint32_t min_images = 2, uint32_t max_images = 8) {
    VkSurfaceCapabilitiesKHR c{};
    c.currentExtent = {w, h};
    c.minImageCount = min_images;
    c.maxImageCount = max_images;
    return c;
}

TEST(Swapchain, Extent) {
    // A current extent of UINT32_MAX means the surface leaves the size to the swapchain, which
    // gives 1280x720. Other sizes are kept up to 2560x1440, so 3000x2000 is cut down, while a zero
    // width passes through for the caller to handle.
    const struct {
        uint32_t w, h, want_w, want_h;
    } cases[] = {
        {UINT32_MAX, UINT32_MAX, 1280, 720},
        {3000, 2000, 2560, 1440},
        {800, 600, 800, 600},
        {2560, 1440, 2560, 1440},
        {100, 50, 100, 50},
        {0, 600, 0, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const VkExtent2D e = kr::swapchain_extent(caps(c.w, c.h));
        EXPECT_EQ(e.width, c.want_w);
        EXPECT_EQ(e.height, c.want_h);
    }
}

TEST(Swapchain, ImageCount) {
    // Three images are wanted, raised to the surface's minimum and cut to its maximum: a minimum
    // of 4 gives 4, a maximum of 2 gives 2. In Vulkan a maximum of 0 means no limit, so it must
    // not cut the count.
    EXPECT_EQ(kr::swapchain_image_count(caps(1, 1, 2, 8)), 3u);
    EXPECT_EQ(kr::swapchain_image_count(caps(1, 1, 4, 8)), 4u);
    EXPECT_EQ(kr::swapchain_image_count(caps(1, 1, 1, 2)), 2u);
    EXPECT_EQ(kr::swapchain_image_count(caps(1, 1, 2, 0)), 3u);
}

TEST(Swapchain, FormatMustBeB8G8R8A8Unorm) {
    // The match is on the format alone, at any place in the list; the color space is not compared.
    EXPECT_NO_THROW(kr::require_swapchain_format({{VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
                                                  {VK_FORMAT_B8G8R8A8_UNORM,
                                                   VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT}}));
    try {
        kr::require_swapchain_format({{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "B8G8R8A8_UNORM surface format not available");
    }
    EXPECT_THROW(kr::require_swapchain_format({}), std::runtime_error);
}

}  // namespace
