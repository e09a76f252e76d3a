// Start-up of the context for a window, and its swapchain.
#include <stdexcept>

#include "gpu/gpu_context.h"
#include "gpu/swapchain_choice.h"
#include "gpu/vk_check.h"

namespace kr {

// Each step needs the handles of earlier ones: the surface is made from the instance, the format
// query needs the physical device and the surface, and the swapchain needs the device. A failing
// step throws and leaves the later ones undone.
void GpuContext::init(const SurfaceSource& surface, const std::filesystem::path& shader_folder,
                      const std::vector<uint32_t>& gpu_lua_words) {
    GpuContext& g = *this;
    std::vector<const char*> instance_extensions;
    // These pointers borrow from the strings in surface, which outlive the call to
    // create_instance.
    for (const std::string& e : surface.instance_extensions) instance_extensions.push_back(e.c_str());
    create_instance(instance_extensions);
    surf = surface.create(inst);
    if (surf == VK_NULL_HANDLE) throw std::runtime_error("window surface could not be created");
    choose_physical_device();
    create_device({VK_KHR_SWAPCHAIN_EXTENSION_NAME});

    uint32_t n = 0;
    KR_VK(vkGetPhysicalDeviceSurfaceFormatsKHR(g.phys, g.surf, &n, nullptr));
    std::vector<VkSurfaceFormatKHR> formats(n);
    KR_VK(vkGetPhysicalDeviceSurfaceFormatsKHR(g.phys, g.surf, &n, formats.data()));
    // The second query writes back how many formats it filled in, which may be fewer than the
    // first one announced.
    formats.resize(n);
    require_swapchain_format(formats);

    create_frame_objects();
    recreate_swapchain();
    presenter = std::make_unique<PresentThread>(*this);
    load_kernels(shader_folder, gpu_lua_words);
}

// Serves both the first creation and later replacements. Nothing here waits for the GPU, so the
// old swapchain's images and the old semaphores must be out of use before a replacement.
void GpuContext::recreate_swapchain() {
    GpuContext& g = *this;
    VkSurfaceCapabilitiesKHR caps{};
    KR_VK(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(g.phys, g.surf, &caps));
    const VkExtent2D size = swapchain_extent(caps);
    // A surface without area, such as that of a minimised window, cannot have a swapchain. The old
    // swapchain, images and extent stay as they were.
    if (size.width == 0 || size.height == 0) return;
    // The images are created for transfer writes alone, so a surface that lacks this usage cannot
    // be served.
    if (!(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT))
        throw std::runtime_error("swapchain cannot be a copy target");

    VkSwapchainCreateInfoKHR sc{};
    sc.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    sc.surface = surf;
    sc.minImageCount = swapchain_image_count(caps);
    sc.imageFormat = VK_FORMAT_B8G8R8A8_UNORM;
    sc.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    sc.imageExtent = size;
    sc.imageArrayLayers = 1;
    sc.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    sc.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    sc.preTransform = caps.currentTransform;
    sc.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    sc.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    sc.clipped = VK_TRUE;
    // Null on the first call. Handing over the old swapchain retires it but does not free it, so
    // it is still destroyed below, once the new one exists.
    sc.oldSwapchain = swapchain;
    VkSwapchainKHR fresh = VK_NULL_HANDLE;
    KR_VK(vkCreateSwapchainKHR(g.dev, &sc, nullptr, &fresh));
    if (swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(dev, swapchain, nullptr);
    swapchain = fresh;
    extent = size;

    // minImageCount is only a lower bound, so the real number has to be asked for.
    uint32_t count = 0;
    vkGetSwapchainImagesKHR(dev, swapchain, &count, nullptr);
    images.resize(count);
    vkGetSwapchainImagesKHR(dev, swapchain, &count, images.data());
    images.resize(count);

    // The new swapchain may have a different number of images, so the semaphores are rebuilt, one
    // for each image.
    for (VkSemaphore s : renderDone) vkDestroySemaphore(dev, s, nullptr);
    renderDone.clear();
    VkSemaphoreCreateInfo semi{};
    semi.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    for (uint32_t i = 0; i < count; ++i) {
        VkSemaphore sm = VK_NULL_HANDLE;
        KR_VK(vkCreateSemaphore(g.dev, &semi, nullptr, &sm));
        renderDone.push_back(sm);
    }
}

}  // namespace kr
