// Start-up of the Vulkan context, in the order the engine relies on.
#include "gpu/gpu_context.h"
#include "gpu/kernel_passes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gpu/device_choice.h"
#include "gpu/driver_pin.h"
#include "gpu/spirv.h"
#include "gpu/vk_check.h"

namespace kr {

namespace {

// Room for the 33 engine kernels and a few built by tools and tests.
constexpr uint32_t kKernelSetCapacity = 48;
constexpr uint32_t kPassStampCount = 24;
constexpr uint32_t kFrameStampCount = 2;

}  // namespace

// The device part must come first, because compiling needs dev and the kernels' descriptor sets
// come out of dpool.
void GpuContext::init_compute(const std::filesystem::path& shader_folder, const std::vector<uint32_t>& gpu_lua_words) {
    init_compute_device();
    load_kernels(shader_folder, gpu_lua_words);
}

// Each step uses handles made by the one before it, so the order is fixed. No surface is made on
// this path, so surf stays null and the family test in choose_physical_device lets every family
// through as able to present.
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

// Describes each device and its queue families to choose_device, then turns the answer back into
// handles. Candidates are pushed in the order of devs, and that is what lets choice->device index
// devs directly.
void GpuContext::choose_physical_device() {
    GpuContext& g = *this;
    uint32_t n = 0;
    KR_VK(vkEnumeratePhysicalDevices(g.inst, &n, nullptr));
    std::vector<VkPhysicalDevice> devs(n);
    KR_VK(vkEnumeratePhysicalDevices(g.inst, &n, devs.data()));
    // The second call writes back how many handles it filled, so any null tail is cut off before
    // the loop queries it.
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
            // Without a surface the query is skipped and the family counts as able to present; a
            // query that fails counts as unable.
            VkBool32 present = VK_TRUE;
            if (surf != VK_NULL_HANDLE && vkGetPhysicalDeviceSurfaceSupportKHR(d, i, surf, &present) != VK_SUCCESS)
                present = VK_FALSE;
            // Families that cannot present are listed too, so a position in this list stays equal
            // to the Vulkan family index.
            c.families.push_back({fams[i].queueFlags, present == VK_TRUE});
        }
        candidates.push_back(std::move(c));
    }
    const std::optional<DeviceChoice> choice = choose_device(candidates);
    if (!choice) throw std::runtime_error("no suitable Vulkan device");
    phys = devs[choice->device];
    queueFamily = choice->family;
}

// Needs phys and queueFamily from choose_physical_device. The limits are copied into the context
// here, so later code can check against them without asking the driver again.
void GpuContext::create_device(const std::vector<const char*>& extensions) {
    GpuContext& g = *this;
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(phys, &props);
    std::printf("GPU: %s\n", props.deviceName);
    std::fflush(stdout);
    vkGetPhysicalDeviceMemoryProperties(phys, &memProps);
    maxStorageBuffers = props.limits.maxPerStageDescriptorStorageBuffers;
    maxUniformRange = props.limits.maxUniformBufferRange;
    maxGroupInvocations = props.limits.maxComputeWorkGroupInvocations;
    for (int i = 0; i < 3; ++i) maxGroupSize[i] = props.limits.maxComputeWorkGroupSize[i];
    // Nanoseconds per timestamp tick: with a period of 10, two stamps 500 ticks apart are 5000 ns
    // apart.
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
    keep_driver_loaded();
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
    // Both fences start signalled, so a wait made before anything was submitted returns at once
    // instead of hanging.
    fi.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    KR_VK(vkCreateFence(g.dev, &fi, nullptr, &g.fence));
    KR_VK(vkCreateFence(g.dev, &fi, nullptr, &g.fenceR));

    // Frame-stamp pools first, then the pass-stamp pools; the member array
    // lists the pass-stamp pair first.
    for (int i = 0; i < 4; ++i) {
        // Passes 0 and 1 make the two-query frame pools and store them in slots 2 and 3; passes 2
        // and 3 make the 24-query pass pools and store them in slots 0 and 1.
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
    // Lets cmd and cmdR be reset one at a time; without the flag only the whole pool could be
    // reset, taking both with it.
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

    // Vulkan keeps pushed values across layouts only when their push ranges are identical, so a
    // kernel layout used with pushes through pl must declare this same range.
    const VkPushConstantRange range{VK_SHADER_STAGE_COMPUTE_BIT, 0, 128};
    VkPipelineLayoutCreateInfo pli{};
    pli.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pli.pushConstantRangeCount = 1;
    pli.pPushConstantRanges = &range;
    KR_VK(vkCreatePipelineLayout(g.dev, &pli, nullptr, &g.pl));

    // Two sets per kernel at a capacity of 48 gives 96 sets, each with one uniform buffer and up
    // to kBindingCount - 1 storage buffers.
    const VkDescriptorPoolSize sizes[2] = {
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2 * kKernelSetCapacity * (kBindingCount - 1)},
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2 * kKernelSetCapacity},
    };
    // Without the free-descriptor-set flag, sets cannot be returned singly, so a destroyed
    // kernel's pair still counts against the capacity.
    VkDescriptorPoolCreateInfo dpi{};
    dpi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    dpi.maxSets = 2 * kKernelSetCapacity;
    dpi.poolSizeCount = 2;
    dpi.pPoolSizes = sizes;
    KR_VK(vkCreateDescriptorPool(g.dev, &dpi, nullptr, &g.dpool));
}

// When this throws, the kernels placed before the failure stay in the context, which remains their
// owner.
void GpuContext::load_kernels(const std::filesystem::path& shader_folder, const std::vector<uint32_t>& gpu_lua_words) {
    // The files are read in load order up to the first that cannot be read;
    // the driver compiles those read on every core at once, and the kernels
    // take their places in load order again, up to the first that failed.
    struct Job {
        const KernelLoadStep* step;
        std::vector<uint32_t> words;
        Kernel k;
        std::exception_ptr error;
    };
    std::vector<Job> jobs;
    std::exception_ptr unread;
    for (const KernelLoadStep& step : kKernelLoadOrder) {
        // An empty name marks the place of the GPU-Lua program, whose words come from the caller;
        // with no words there is no job and gpuLua stays empty.
        if (step.name.empty()) {
            if (!gpu_lua_words.empty()) jobs.push_back({&step, gpu_lua_words, {}, {}});
            continue;
        }
        try {
            jobs.push_back({&step, read_spirv(shader_folder / (std::string(step.name) + ".spv")), {}, {}});
        } catch (...) {
            // Kept for the end rather than thrown here, so the kernels read before it are still
            // compiled and placed.
            unread = std::current_exception();
            break;
        }
    }
    std::atomic<size_t> next{0};
    auto compile = [&] {
        // The atomic increment hands each index to exactly one thread, and a thread writes only to
        // its own job, so no lock is needed. The jobs vector must not change size while the
        // threads run.
        for (size_t i; (i = next++) < jobs.size();) {
            Job& job = jobs[i];
            try {
                if (job.step->name.empty())
                    job.k = compile_pipeline(job.words, "gpu_lua");
                else
                    job.k = compile_pipeline(job.words, std::string(job.step->name), kernel_passes(job.step->id));
            } catch (...) {
                // An exception leaving a thread's function would end the process, so it is carried
                // back in the job.
                job.error = std::current_exception();
            }
        }
    };
    // hardware_concurrency may return 0, hence the floor of 1. The calling thread is one of the
    // workers: 33 jobs on 8 cores start 7 threads. With no jobs none is started and compile
    // returns at once.
    const size_t workers = std::min<size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(compile);
    compile();
    for (std::thread& t : threads) t.join();

    std::exception_ptr failed;
    for (Job& job : jobs) {
        if (!failed && !job.error) {
            try {
                // Done here on one thread, after the joins, because Vulkan forbids unsynchronised
                // allocation from one descriptor pool.
                allocate_kernel_sets(job.k);
            } catch (...) {
                job.error = std::current_exception();
            }
        }
        // After the first failure, later kernels are destroyed even if they compiled, since
        // nothing else holds their handles. job.k is empty when compiling itself threw.
        if (failed || job.error) {
            if (job.k) destroy_kernel(job.k);
            if (failed) continue;
            // The driver's refusal of the GPU-Lua program leaves GPU Lua off.
            if (!job.step->name.empty()) {
                failed = job.error;
                continue;
            }
            // Rethrowing is the way to get at the message inside an exception_ptr; the loop then
            // goes on with the next kernel.
            try {
                std::rethrow_exception(job.error);
            } catch (const std::exception& e) {
                gpuLuaRefusal = e.what();
            }
            continue;
        }
        if (job.step->name.empty())
            gpuLua = job.k;
        else
            kernel(job.step->id) = job.k;
    }
    // A failed compile comes before an unreadable file in load order, so it is reported first: if
    // the third kernel fails and the fifth cannot be read, the third one's error is thrown.
    if (failed) std::rethrow_exception(failed);
    if (unread) std::rethrow_exception(unread);
}

}  // namespace kr
