#pragma once
// The leak checker and the Vulkan loader: the loader unloads the device's
// driver when the instance goes, and memory the driver still held in its
// globals (lavapipe keeps a buffer from its start-up) then reads as leaked,
// with no module left to name or suppress it by.
#include <vulkan/vulkan.h>

namespace kr {

// In a build with AddressSanitizer, keeps the library that serves `dev`'s
// commands loaded until the process ends; elsewhere does nothing.
void keep_driver_loaded(VkDevice dev);

}  // namespace kr
