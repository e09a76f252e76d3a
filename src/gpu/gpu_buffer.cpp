/*
 * Creates and frees buffers that each own one memory allocation. Creation makes the handle, asks
 * Vulkan for its memory needs, picks a memory type and binds at offset 0, undoing its own work on
 * failure. The caller's record is written only at the end, so a failed attempt leaves it as it
 * was.
 */
#include "gpu/gpu_buffer.h"

#include <stdexcept>

#include "gpu/gpu_context.h"
#include "gpu/vk_check.h"

namespace kr {

std::optional<uint32_t> find_memory_type(const VkPhysicalDeviceMemoryProperties& props, uint32_t type_bits,
                                         VkMemoryPropertyFlags wanted) {
    // Type bits are 32 wide; the bound on i keeps the shift defined.
    for (uint32_t i = 0; i < props.memoryTypeCount && i < 32; ++i)
        if ((type_bits & (1u << i)) && (props.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
    return std::nullopt;
}

void GpuContext::make_buffer(GpuBuffer& out, uint64_t size, VkBufferUsageFlags usage, VkMemoryPropertyFlags flags) {
    VkDevice dev = this->dev;
    GpuBuffer b;
    VkBufferCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    ci.size = size;
    ci.usage = usage;
    ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    KR_VK(vkCreateBuffer(dev, &ci, nullptr, &b.buf));

    VkMemoryRequirements req{};
    vkGetBufferMemoryRequirements(dev, b.buf, &req);
    const std::optional<uint32_t> type = find_memory_type(memProps, req.memoryTypeBits, flags);
    if (!type) {
        vkDestroyBuffer(dev, b.buf, nullptr);
        throw std::runtime_error("no suitable memory type");
    }
    VkMemoryAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The required size may exceed the requested one because of alignment.
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = *type;
    try {
        KR_VK(vkAllocateMemory(dev, &ai, nullptr, &b.mem));
        KR_VK(vkBindBufferMemory(dev, b.buf, b.mem, 0));
    } catch (...) {
        // If allocation failed, b.mem is still null and only the handle is destroyed.
        destroy_buffer(b);
        throw;
    }
    b.size = size;
    out = b;
}

void GpuContext::make_buffer_cached(GpuBuffer& out, uint64_t size, VkBufferUsageFlags usage) {
    try {
        make_buffer(out, size, usage, kMemCached);
    } catch (const std::exception&) {
        // Cached host memory is optional in Vulkan, whereas a host-visible, coherent type is
        // guaranteed, so this retry drops only the cached bit.
        make_buffer(out, size, usage, kMemHost);
    }
}

void GpuContext::destroy_buffer(GpuBuffer& b) {
    if (b.buf != VK_NULL_HANDLE) vkDestroyBuffer(dev, b.buf, nullptr);
    if (b.mem != VK_NULL_HANDLE) vkFreeMemory(dev, b.mem, nullptr);
    // Clearing the record makes a second call harmless.
    b = {};
}

void GpuContext::make_staging_buffers(uint64_t staging_bytes) {
    make_buffer(staging, staging_bytes, kUseSrc, kMemHost);
    make_buffer(stagingFrame, kStagingFrameBytes, kUseSrc, kMemHost);
}

}  // namespace kr
