#pragma once
// A compute pipeline with the descriptor sets of the bindings its SPIR-V declares.
#include <cstdint>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

namespace kr {

// Which of a kernel's two descriptor sets a command buffer binds.
enum class SetRole { simulation, render };

struct Kernel {
    std::string name;
    VkPipeline pipe = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkDescriptorSetLayout dsl = VK_NULL_HANDLE;
    VkDescriptorSet dset = VK_NULL_HANDLE;   // bound by the simulation command buffer
    VkDescriptorSet dsetR = VK_NULL_HANDLE;  // bound by the render command buffer
    std::vector<uint32_t> bindings;          // storage-buffer bindings declared, ascending

    explicit operator bool() const { return pipe != VK_NULL_HANDLE; }
    VkDescriptorSet set(SetRole role) const { return role == SetRole::simulation ? dset : dsetR; }
};

}  // namespace kr
