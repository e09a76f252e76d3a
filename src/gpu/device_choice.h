#pragma once
// Choice of the physical device and its one queue family.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <vulkan/vulkan.h>

namespace kr {

struct QueueFamilyCandidate {
    VkQueueFlags flags = 0;
    bool present = true;  // can present to the surface (always true without one)
};

struct DeviceCandidate {
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    std::vector<QueueFamilyCandidate> families;
};

struct DeviceChoice {
    std::size_t device = 0;
    uint32_t family = 0;
};

// Per device, the first family that presents and has both the graphics and
// the compute bit; a discrete GPU scores 2, any other 1, and a later device
// wins only with a strictly higher score.
std::optional<DeviceChoice> choose_device(std::span<const DeviceCandidate> devices);

}  // namespace kr
