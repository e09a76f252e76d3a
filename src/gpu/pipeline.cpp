// Compute pipelines: each kernel gets a set layout of exactly the buffers its
// SPIR-V declares, and two sets of it (simulation and render).
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "gpu/gpu_context.h"
#include "gpu/spirv.h"
#include "gpu/vk_check.h"

namespace kr {

namespace {

// pass, when given, is specialisation constant 0.
VkPipeline create_compute_pipeline(VkDevice dev, VkShaderModule mod, VkPipelineLayout layout, const int32_t* pass) {
    // Constant 0 is read from the first four bytes of pData, the pass number itself.
    const VkSpecializationMapEntry entry{0, 0, sizeof(int32_t)};
    VkSpecializationInfo si{};
    si.mapEntryCount = 1;
    si.pMapEntries = &entry;
    si.dataSize = sizeof(int32_t);
    si.pData = pass;
    VkComputePipelineCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    ci.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    ci.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ci.stage.module = mod;
    ci.stage.pName = "main";
    // Without a pass the module keeps its constant's own default value.
    ci.stage.pSpecializationInfo = pass ? &si : nullptr;
    ci.layout = layout;
    VkPipeline p = VK_NULL_HANDLE;
    KR_VK(vkCreateComputePipelines(dev, VK_NULL_HANDLE, 1, &ci, nullptr, &p));
    return p;
}

}  // namespace

// Also works on a half-built kernel, because Vulkan ignores the destruction of a null handle.
// Afterwards the kernel tests as false, so write_kernel_sets skips it.
void destroy_pipelines(VkDevice dev, Kernel& k) {
    for (PassPipeline& p : k.pass_pipes) vkDestroyPipeline(dev, p.pipe, nullptr);
    k.pass_pipes.clear();
    vkDestroyPipeline(dev, k.pipe, nullptr);
    k.pipe = VK_NULL_HANDLE;
}

Kernel GpuContext::load_pipeline(const std::filesystem::path& path, const std::string& name) {
    return make_pipeline(read_spirv(path), name);
}

Kernel GpuContext::make_pipeline(const std::vector<uint32_t>& words, const std::string& name) {
    Kernel k = compile_pipeline(words, name);
    try {
        allocate_kernel_sets(k);
    } catch (...) {
        // The pipelines and layouts already exist when the set allocation fails, and k would
        // otherwise go out of scope without releasing them.
        destroy_kernel(k);
        throw;
    }
    return k;
}

// Checks the module against the device limits before creating anything, then builds the set
// layout, the pipeline layout and the pipelines. The descriptor sets stay null until
// allocate_kernel_sets, so this part leaves the context unchanged. On failure nothing it created
// survives.
Kernel GpuContext::compile_pipeline(const std::vector<uint32_t>& words, const std::string& name,
                                    std::span<const int32_t> passes) const {
    const GpuContext& g = *this;
    // A module that is not SPIR-V never reaches the driver, which need not
    // reject it and may crash on it.
    if (words.empty() || words[0] != kSpirvMagic)
        throw_vk_failure("vkCreateShaderModule(g.dev, &mi, nullptr, &mod)", VK_ERROR_INITIALIZATION_FAILED);

    Kernel k;
    k.name = name;
    k.bindings = spirv_bindings(words, name);
    // Only storage buffers count towards this limit; bindings of another descriptor type are left
    // out.
    const auto storage_count = std::count_if(k.bindings.begin(), k.bindings.end(), [](uint32_t b) {
        return binding_descriptor_type(b) == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    });
    if (uint64_t(storage_count) > maxStorageBuffers)
        throw std::runtime_error("kernel " + name + " declares " + std::to_string(storage_count) +
                                 " storage buffers, the device allows " + std::to_string(maxStorageBuffers) +
                                 " per kernel");
    // The tile passes run groups as large as a tile, which some devices do not allow.
    if (const auto size = spirv_local_size(words)) {
        const auto [x, y, z] = *size;
        // The product is taken in 64 bits: 65536 x 65536 x 1 would wrap to 0 in 32 bits and pass
        // the test.
        if (uint64_t(x) * y * z > maxGroupInvocations || x > maxGroupSize[0] || y > maxGroupSize[1] ||
            z > maxGroupSize[2])
            throw std::runtime_error("kernel " + name + " runs groups of " + std::to_string(x) + " x " +
                                     std::to_string(y) + " x " + std::to_string(z) +
                                     " invocations, the device allows " + std::to_string(maxGroupInvocations) +
                                     " in a group of at most " + std::to_string(maxGroupSize[0]) + " x " +
                                     std::to_string(maxGroupSize[1]) + " x " + std::to_string(maxGroupSize[2]));
    }

    VkShaderModuleCreateInfo mi{};

    mi.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // codeSize is in bytes, while words counts 32-bit words.
    mi.codeSize = words.size() * 4;
    mi.pCode = words.data();
    VkShaderModule mod = VK_NULL_HANDLE;
    KR_VK(vkCreateShaderModule(g.dev, &mi, nullptr, &mod));

    try {
        std::vector<VkDescriptorSetLayoutBinding> lb;
        for (uint32_t b : k.bindings)
            lb.push_back({b, binding_descriptor_type(b), 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr});
        VkDescriptorSetLayoutCreateInfo dli{};
        dli.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        dli.bindingCount = static_cast<uint32_t>(lb.size());
        dli.pBindings = lb.data();
        KR_VK(vkCreateDescriptorSetLayout(g.dev, &dli, nullptr, &k.dsl));

        // 128 bytes is the push constant size that every Vulkan device must offer, so no limit
        // needs to be queried.
        const VkPushConstantRange range{VK_SHADER_STAGE_COMPUTE_BIT, 0, 128};
        VkPipelineLayoutCreateInfo pli{};
        pli.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
        pli.setLayoutCount = 1;
        pli.pSetLayouts = &k.dsl;
        pli.pushConstantRangeCount = 1;
        pli.pPushConstantRanges = &range;
        KR_VK(vkCreatePipelineLayout(g.dev, &pli, nullptr, &k.layout));

        // The pipeline that reads pass_, then one per pass given, each on a
        // thread of its own: the driver compiles them one at a time otherwise.
        k.pass_pipes.resize(passes.size());
        // The vector has its final size before a thread starts, so the references into it stay
        // valid and each thread writes an element of its own.
        for (size_t i = 0; i < passes.size(); ++i) k.pass_pipes[i].pass = passes[i];
        std::vector<std::exception_ptr> errors(passes.size() + 1);
        // Job 0 builds the pipeline that reads pass_, and job i the one for passes[i - 1]. With
        // passes {0, 6}, job 2 builds pass 6 into pass_pipes[1]. An exception that left a thread's
        // function would end the program, so each job stores its own in errors.
        const auto build = [&](size_t i) {
            try {
                const int32_t* pass = i == 0 ? nullptr : &passes[i - 1];
                VkPipeline& out = i == 0 ? k.pipe : k.pass_pipes[i - 1].pipe;
                out = create_compute_pipeline(g.dev, mod, k.layout, pass);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        };
        std::vector<std::thread> threads;
        for (size_t i = 1; i <= passes.size(); ++i) threads.emplace_back(build, i);
        // Job 0 runs on the calling thread, so a kernel without passes starts no thread.
        build(0);
        // The jobs use mod, k and errors by reference, so all must have ended before an error is
        // thrown on and the handler below destroys those objects.
        for (std::thread& t : threads) t.join();
        // When several jobs failed, the one with the lowest index is reported.
        for (const std::exception_ptr& e : errors)
            if (e) std::rethrow_exception(e);
    } catch (...) {
        vkDestroyShaderModule(g.dev, mod, nullptr);
        destroy_pipelines(g.dev, k);
        // Either layout is still null if its creation was the step that failed.
        if (k.layout) vkDestroyPipelineLayout(g.dev, k.layout, nullptr);
        if (k.dsl) vkDestroyDescriptorSetLayout(g.dev, k.dsl, nullptr);
        throw;
    }
    // A shader module is needed only while pipelines are being created from it.
    vkDestroyShaderModule(g.dev, mod, nullptr);
    return k;
}

void GpuContext::allocate_kernel_sets(Kernel& k) {
    // Both sets have the same layout; they differ only in the buffers written to them later.
    const VkDescriptorSetLayout layouts[2] = {k.dsl, k.dsl};
    VkDescriptorSetAllocateInfo dai{};
    dai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    dai.descriptorPool = dpool;
    dai.descriptorSetCount = 2;
    dai.pSetLayouts = layouts;
    VkDescriptorSet sets[2] = {};
    KR_VK(vkAllocateDescriptorSets(dev, &dai, sets));
    k.dset = sets[0];
    k.dsetR = sets[1];
}

// Points the simulation set at the buffers of sim and the render set at those of render. The sets
// must not be in use by a pending command buffer. A missing buffer throws before the update call,
// so neither set of this kernel is then changed.
void GpuContext::write_kernel_sets(Kernel& k, const BindingTable& sim, const BindingTable& render) {
    if (!k) return;
    std::vector<VkDescriptorBufferInfo> infos;
    // Each write keeps a pointer into infos, so the vector must not grow past this reservation: 5
    // bindings need 10 entries, 5 for each set.
    infos.reserve(k.bindings.size() * 2);
    std::vector<VkWriteDescriptorSet> writes;
    for (const auto& [set, table] : {std::pair{k.dset, &sim}, std::pair{k.dsetR, &render}}) {
        for (uint32_t b : k.bindings) {
            const GpuBuffer* buf = (*table)[b];
            if (!buf || buf->buf == VK_NULL_HANDLE)
                throw std::runtime_error("kernel " + k.name + " uses binding " + std::to_string(b) +
                                         ", which has no buffer");
            infos.push_back({buf->buf, 0, VK_WHOLE_SIZE});
            VkWriteDescriptorSet w{};
            w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            w.dstSet = set;
            w.dstBinding = b;
            w.descriptorCount = 1;
            w.descriptorType = binding_descriptor_type(b);
            w.pBufferInfo = &infos.back();
            writes.push_back(w);
        }
    }
    vkUpdateDescriptorSets(dev, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
}

void GpuContext::write_descriptor_sets(const BindingTable& sim, const BindingTable& render) {
    for (Kernel& k : kernels) write_kernel_sets(k, sim, render);
    // gpuLua is held apart from the kernels list; while it has no pipeline, the call returns
    // without touching it.
    write_kernel_sets(gpuLua, sim, render);
}

}  // namespace kr
