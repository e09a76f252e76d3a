#pragma once
// One GPU buffer with its own memory allocation, and the memory kinds.
#include <cstdint>
#include <optional>

#include <vulkan/vulkan.h>

namespace kr {

// A zeroed record means that there is no buffer. Mapped pointers are kept by
// the owner of the buffer, never here.
struct GpuBuffer {
    VkBuffer buf = VK_NULL_HANDLE;
    VkDeviceMemory mem = VK_NULL_HANDLE;
    uint64_t size = 0;  // the size asked for, not the allocation size
};

inline constexpr VkMemoryPropertyFlags kMemDevice = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
inline constexpr VkMemoryPropertyFlags kMemHost =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
inline constexpr VkMemoryPropertyFlags kMemCached = kMemHost | VK_MEMORY_PROPERTY_HOST_CACHED_BIT;

inline constexpr VkBufferUsageFlags kUseStorage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
inline constexpr VkBufferUsageFlags kUseSrc = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
inline constexpr VkBufferUsageFlags kUseDst = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
inline constexpr VkBufferUsageFlags kUseUniform = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;

// The first memory type allowed by type_bits whose flags hold all of wanted.
std::optional<uint32_t> find_memory_type(const VkPhysicalDeviceMemoryProperties& props, uint32_t type_bits,
                                         VkMemoryPropertyFlags wanted);

}  // namespace kr
