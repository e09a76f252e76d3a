/*
 * Wraps SDL's Vulkan surface creation in a callback, so the GPU code needs no window type.
 */
#include "core/loop/window_surface.h"

#include <SDL_vulkan.h>

namespace kr {

SurfaceSource window_surface_source(Window& window) {
    SurfaceSource s;
    s.instance_extensions = window_surface_extensions(window);
    // Holds the window by reference; a failed creation returns a null handle.
    s.create = [&window](VkInstance instance) {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        if (!SDL_Vulkan_CreateSurface(window.handle(), instance, &surface)) return VkSurfaceKHR(VK_NULL_HANDLE);
        return surface;
    };
    return s;
}

}  // namespace kr
