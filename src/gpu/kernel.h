#pragma once
// A compute pipeline with the descriptor sets of the bindings its SPIR-V declares.
#include <cstdint>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

namespace kr {

// Which of a kernel's two descriptor sets a command buffer binds.
enum class SetRole { simulation, render };

// A pipeline of the kernel built for one value of the push block's pass_,
// which its SPIR-V reads as specialisation constant 0 (pass_variant.glsl):
// the code of the other passes drops out of it.
struct PassPipeline {
    int32_t pass = 0;
    VkPipeline pipe = VK_NULL_HANDLE;
};

struct Kernel {
    std::string name;
    VkPipeline pipe = VK_NULL_HANDLE;  // reads pass_ from the push block
    std::vector<PassPipeline> pass_pipes;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkDescriptorSetLayout dsl = VK_NULL_HANDLE;
    VkDescriptorSet dset = VK_NULL_HANDLE;   // bound by the simulation command buffer
    VkDescriptorSet dsetR = VK_NULL_HANDLE;  // bound by the render command buffer
    std::vector<uint32_t> bindings;          // storage-buffer bindings declared, ascending

    explicit operator bool() const { return pipe != VK_NULL_HANDLE; }
    // The pipeline built for pass_ = pass, or the one that reads pass_.
    VkPipeline pipeline_for(int32_t pass) const {
        for (const PassPipeline& p : pass_pipes)
            if (p.pass == pass) return p.pipe;
        return pipe;
    }
    VkDescriptorSet set(SetRole role) const { return role == SetRole::simulation ? dset : dsetR; }
};

// The kernel as one pipeline that reads pass_ for every pass, as it ran before
// its passes had pipelines of their own: a reference for tests. It shares the
// kernel's pipeline, layout and sets, and is never destroyed itself.
inline Kernel shared_pass_pipeline(const Kernel& k) {
    Kernel one = k;
    one.pass_pipes.clear();
    return one;
}

// Destroys the kernel's pipelines, leaving its layouts and sets.
void destroy_pipelines(VkDevice dev, Kernel& k);

}  // namespace kr
