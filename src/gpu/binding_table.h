#pragma once
// The buffer under each of the 69 binding numbers that kernels see: 68
// storage buffers, and after them the material records' uniform buffer.
#include <array>
#include <cstdint>

#include <vulkan/vulkan.h>

#include "gpu/gpu_buffer.h"

namespace kr {

inline constexpr uint32_t kBindingCount = 69;
inline constexpr uint32_t kMatRecordsBinding = 68;

// How a kernel sees the buffer of a binding.
constexpr VkDescriptorType binding_descriptor_type(uint32_t binding) {
    return binding == kMatRecordsBinding ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
}

using BindingTable = std::array<const GpuBuffer*, kBindingCount>;

}  // namespace kr
