// Start-up of the Vulkan context, in the order the engine relies on.
#include "gpu/gpu_context.h"

#include <cstdio>
#include <stdexcept>

#include "gpu/device_choice.h"
#include "gpu/vk_check.h"

namespace kr {

namespace {

// Room for the 33 engine kernels and a few built by tools and tests.
constexpr uint32_t kKernelSetCapacity = 48;
constexpr uint32_t kPassStampCount = 24;
constexpr uint32_t kFrameStampCount = 2;

}  // namespace

void GpuContext::init_compute(const std::filesystem::path& shader_folder, const std::vector<uint32_t>& gpu_lua_words) {
    init_compute_device();
    load_kernels(shader_folder, gpu_lua_words);
}

void GpuContext::init_compute_device() {
    create_instance({});
    choose_physical_device();
    create_device({});
    create_frame_objects();
}

void GpuContext::create_instance(const std::vector<const char*>& extensions) {
    GpuContext& g = *this;
    VkApplicationInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    ai.pApplicationName = "kerva_gpu";
    ai.applicationVersion = 0;
    ai.engineVersion = 0;
    ai.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo ici{};
    ici.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    ici.pApplicationInfo = &ai;
    ici.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    ici.ppEnabledExtensionNames = extensions.data();
    KR_VK(vkCreateInstance(&ici, nullptr, &g.inst));
}

void GpuContext::choose_physical_device() {
    GpuContext& g = *this;
    uint32_t n = 0;
    KR_VK(vkEnumeratePhysicalDevices(g.inst, &n, nullptr));
    std::vector<VkPhysicalDevice> devs(n);
    KR_VK(vkEnumeratePhysicalDevices(g.inst, &n, devs.data()));
    devs.resize(n);

    std::vector<DeviceCandidate> candidates;
    for (VkPhysicalDevice d : devs) {
        VkPhysicalDeviceProperties props{};
        vkGetPhysicalDeviceProperties(d, &props);
        uint32_t nf = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(d, &nf, nullptr);
        std::vector<VkQueueFamilyProperties> fams(nf);
        vkGetPhysicalDeviceQueueFamilyProperties(d, &nf, fams.data());
        DeviceCandidate c;
        c.type = props.deviceType;
        for (uint32_t i = 0; i < nf; ++i) {
            VkBool32 present = VK_TRUE;
            if (surf != VK_NULL_HANDLE && vkGetPhysicalDeviceSurfaceSupportKHR(d, i, surf, &present) != VK_SUCCESS)
                present = VK_FALSE;
            c.families.push_back({fams[i].queueFlags, present == VK_TRUE});
        }
        candidates.push_back(std::move(c));
    }
    const std::optional<DeviceChoice> choice = choose_device(candidates);
    if (!choice) throw std::runtime_error("no suitable Vulkan device");
    phys = devs[choice->device];
    queueFamily = choice->family;
}

void GpuContext::create_device(const std::vector<const char*>& extensions) {
    GpuContext& g = *this;
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(phys, &props);
    std::printf("GPU: %s\n", props.deviceName);
    std::fflush(stdout);
    vkGetPhysicalDeviceMemoryProperties(phys, &memProps);
    maxStorageBuffers = props.limits.maxPerStageDescriptorStorageBuffers;
    timestampPeriod = static_cast<double>(props.limits.timestampPeriod);

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo qci{};
    qci.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    qci.queueFamilyIndex = queueFamily;
    qci.queueCount = 1;
    qci.pQueuePriorities = &priority;
    VkDeviceCreateInfo dci{};
    dci.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    dci.queueCreateInfoCount = 1;
    dci.pQueueCreateInfos = &qci;
    dci.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    dci.ppEnabledExtensionNames = extensions.data();
    KR_VK(vkCreateDevice(g.phys, &dci, nullptr, &g.dev));
    vkGetDeviceQueue(dev, queueFamily, 0, &queue);
}

void GpuContext::create_frame_objects() {
    GpuContext& g = *this;
    VkSemaphoreCreateInfo semi0{};
    semi0.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    KR_VK(vkCreateSemaphore(g.dev, &semi0, nullptr, &g.imageAvails[0]));
    KR_VK(vkCreateSemaphore(g.dev, &semi0, nullptr, &g.imageAvails[1]));
    imageAvail = imageAvails[0];

    VkFenceCreateInfo fi{};

    fi.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    fi.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    KR_VK(vkCreateFence(g.dev, &fi, nullptr, &g.fence));
    KR_VK(vkCreateFence(g.dev, &fi, nullptr, &g.fenceR));

    // Frame-stamp pools first, then the pass-stamp pools; the member array
    // lists the pass-stamp pair first.
    for (int i = 0; i < 4; ++i) {
        const bool frame_pool = i < 2;
        VkQueryPoolCreateInfo qi{};
        qi.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
        qi.queryType = VK_QUERY_TYPE_TIMESTAMP;
        qi.queryCount = frame_pool ? kFrameStampCount : kPassStampCount;
        VkQueryPool q = VK_NULL_HANDLE;
        KR_VK(vkCreateQueryPool(g.dev, &qi, nullptr, &q));
        queryPools[frame_pool ? 2 + i : i - 2] = q;
    }
    frameStamps = queryPools[2];
    passStamps = queryPools[0];

    VkCommandPoolCreateInfo pci{};

    pci.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pci.queueFamilyIndex = queueFamily;
    KR_VK(vkCreateCommandPool(g.dev, &pci, nullptr, &g.pool));
    VkCommandBufferAllocateInfo cai{};
    cai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    cai.commandPool = pool;
    cai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    cai.commandBufferCount = 1;
    KR_VK(vkAllocateCommandBuffers(g.dev, &cai, &g.cmd));
    KR_VK(vkAllocateCommandBuffers(g.dev, &cai, &g.cmdR));

    const VkPushConstantRange range{VK_SHADER_STAGE_COMPUTE_BIT, 0, 128};
    VkPipelineLayoutCreateInfo pli{};
    pli.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pli.pushConstantRangeCount = 1;
    pli.pPushConstantRanges = &range;
    KR_VK(vkCreatePipelineLayout(g.dev, &pli, nullptr, &g.pl));

    const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2 * kKernelSetCapacity * kBindingCount};
    VkDescriptorPoolCreateInfo dpi{};
    dpi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    dpi.maxSets = 2 * kKernelSetCapacity;
    dpi.poolSizeCount = 1;
    dpi.pPoolSizes = &size;
    KR_VK(vkCreateDescriptorPool(g.dev, &dpi, nullptr, &g.dpool));
}

void GpuContext::load_kernels(const std::filesystem::path& shader_folder, const std::vector<uint32_t>& gpu_lua_words) {
    for (const KernelLoadStep& step : kKernelLoadOrder) {
        if (step.name.empty()) {
            if (gpu_lua_words.empty()) continue;
            try {
                gpuLua = make_pipeline(gpu_lua_words, "gpu_lua");
            } catch (const std::exception& e) {
                gpuLuaRefusal = e.what();
            }
            continue;
        }
        const std::string name(step.name);
        kernel(step.id) = load_pipeline(shader_folder / (name + ".spv"), name);
    }
}

}  // namespace kr
