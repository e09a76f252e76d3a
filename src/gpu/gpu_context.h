#pragma once
// The engine's one Vulkan context: instance, device, queue, frame objects,
// timestamp pools, command buffers, the kernels and the buffers the GPU
// functions themselves use.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

#include "gpu/binding_table.h"
#include "gpu/gpu_buffer.h"
#include "gpu/kernel.h"
#include "gpu/kernel_id.h"
#include "gpu/present_thread.h"
#include "gpu/uploads.h"

namespace kr {

// What the window layer gives the context to draw into its window: the
// instance extensions the surface needs and the call that makes it.
struct SurfaceSource {
    std::vector<std::string> instance_extensions;
    std::function<VkSurfaceKHR(VkInstance)> create = {};
};

struct GpuContext {
    VkInstance inst = VK_NULL_HANDLE;
    VkSurfaceKHR surf = VK_NULL_HANDLE;
    VkPhysicalDevice phys = VK_NULL_HANDLE;
    VkDevice dev = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    // Held around every host use of the queue: the present thread shares it.
    std::mutex queueLock;
    uint32_t queueFamily = 0;
    VkPhysicalDeviceMemoryProperties memProps{};
    uint32_t maxStorageBuffers = 0;          // storage buffers one kernel may declare
    uint32_t maxUniformRange = 0;            // bytes of a uniform buffer a kernel may see
    uint32_t maxGroupInvocations = 0;        // invocations of one group
    std::array<uint32_t, 3> maxGroupSize{};  // a group's size in each direction

    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkExtent2D extent{};
    std::vector<VkImage> images;
    std::vector<VkSemaphore> renderDone;
    VkSemaphore imageAvail = VK_NULL_HANDLE;
    std::array<VkSemaphore, 2> imageAvails{};
    VkFence fence = VK_NULL_HANDLE;
    VkFence fenceR = VK_NULL_HANDLE;
    VkCommandBuffer cmdR = VK_NULL_HANDLE;
    std::array<VkQueryPool, 4> queryPools{};  // two pass-stamp pools, then two frame-stamp pools
    bool simPending = false;
    bool renderPending = true;  // fenceR starts signalled
    VkQueryPool frameStamps = VK_NULL_HANDLE;
    VkQueryPool passStamps = VK_NULL_HANDLE;
    double timestampPeriod = 1.0;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VkPipelineLayout pl = VK_NULL_HANDLE;  // no sets, the 128-byte push range: used for pushes
    VkDescriptorPool dpool = VK_NULL_HANDLE;

    std::array<Kernel, kKernelCount> kernels;
    Kernel gpuLua;              // stays empty while GPU Lua is off
    std::string gpuLuaRefusal;  // why the driver refused the GPU-Lua program, empty when it did not

    GpuBuffer staging;       // one-shot uploads
    GpuBuffer stagingFrame;  // the frame's batched uploads
    GpuBuffer ents, entInst, entTex, fxState;

    // The rest of the buffer table (gpu/gpu_buffers.h makes them). Bound
    // buffers, by binding number in gpu/buffer_table.cpp:
    GpuBuffer cells, mats, outPix, cellsExt, intent, work5;
    GpuBuffer areaPool0, areaPool1, areaPool2, areaPool3, areaPool4, areaPool5;
    GpuBuffer matTables, matWang, cellsPrev, cellsExtPrev, matTexels, matTexIndex;
    GpuBuffer ovr, spriteLayer0, ctrl, entAux, entConst, overlay, edits, reactIndex, reactRecords;
    GpuBuffer rigidShapesGpu, rigidBodies, rigidBodiesAux, fxTables, fxTex, fxHost, fxXev, fxCtl, work39;
    GpuBuffer bodyCells, work41, cellLayerA, tileMap, sky, lights, matRender, work47, work48, work49, work50;
    GpuBuffer partReq, cellLayerAPrev, probe, spriteLayer1, worldCuts, spriteLayer2;
    GpuBuffer work57, work58, work59, work60, farCells, farMap, work63, LuaTasks;
    GpuBuffer cellLayerB, cellLayerBPrev, hitLiquid;
    GpuBuffer matRecords;  // the uniform copy of the material records in mats
    // Buffers without a binding.
    GpuBuffer readback, overlayStage, strip, farRead, cellsRead, bodyRead, fprojRead, luaRead, entRead;
    GpuBuffer rigidHost, rigidShapes, ctrlR;
    std::array<GpuBuffer, 3> clipBuf;

    GpuContext() = default;
    // Waits for the device, then destroys everything the context made.
    ~GpuContext();
    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;

    Kernel& kernel(KernelId id) { return kernels[static_cast<std::size_t>(id)]; }
    const Kernel& kernel(KernelId id) const { return kernels[static_cast<std::size_t>(id)]; }

    // Start-up for a window: instance, surface, the first device that can
    // present to it, the swapchain, every frame object, then the kernels.
    void init(const SurfaceSource& surface, const std::filesystem::path& shader_folder,
              const std::vector<uint32_t>& gpu_lua_words);
    // Makes or remakes the swapchain for the surface's current size.
    void recreate_swapchain();

    // The frame handshake. begin_frame waits for the last simulation, takes
    // the frame's stamp pools and semaphore and has the present thread
    // acquire the next image while the frame's work goes on;
    // wait_last_render waits for the last render (submit_simulation does
    // when it was not done before); submit_simulation ends cmd and submits
    // the simulation, then begins cmd for the render; take_image waits for the
    // acquired image (false when the surface stays out of date, which ends
    // the run like a closed window); submit_render submits the render and
    // present hands the image to the present thread, so the next frame starts
    // while the device still draws this one.
    void begin_frame(uint64_t frame);
    void wait_last_render();
    void submit_simulation();
    bool take_image();
    void submit_render();
    void present(int tick);
    uint32_t image_index = 0;
    // Made by init for a window; presents and acquires (gpu/present_thread.h).
    std::unique_ptr<PresentThread> presenter;
    // Waits for the present thread's work, then for the device to go idle:
    // before the swapchain is replaced and at shutdown.
    void wait_idle();

    // Start-up without a window: instance, the first device with a graphics
    // and compute queue family, and every frame object, then the kernels.
    void init_compute(const std::filesystem::path& shader_folder, const std::vector<uint32_t>& gpu_lua_words);
    // The same start-up minus the kernels.
    void init_compute_device();
    // The 32 kernels from <folder>/<name>.spv in load order, and the GPU-Lua
    // program from its words when there are any.
    void load_kernels(const std::filesystem::path& shader_folder, const std::vector<uint32_t>& gpu_lua_words);

    Kernel load_pipeline(const std::filesystem::path& path, const std::string& name);
    Kernel make_pipeline(const std::vector<uint32_t>& words, const std::string& name);
    // make_pipeline's two halves: the pipeline and its layouts, which may be
    // made on several threads at once, then its two sets from the pool.
    // With passes, the kernel also gets one pipeline per pass_ value given.
    Kernel compile_pipeline(const std::vector<uint32_t>& words, const std::string& name,
                            std::span<const int32_t> passes = {}) const;
    void allocate_kernel_sets(Kernel& k);
    // Destroys a kernel made by the two above; its sets stay with the pool.
    void destroy_kernel(Kernel& k);

    void make_buffer(GpuBuffer& out, uint64_t size, VkBufferUsageFlags usage, VkMemoryPropertyFlags flags);
    // Host-cached memory, falling back to host-visible when that fails.
    void make_buffer_cached(GpuBuffer& out, uint64_t size, VkBufferUsageFlags usage);
    void destroy_buffer(GpuBuffer& b);
    // staging of the given size and stagingFrame of kStagingFrameBytes.
    void make_staging_buffers(uint64_t staging_bytes);

    void upload(GpuBuffer& dst, uint64_t offset, const void* src, uint64_t len);
    void upload_whole(GpuBuffer& dst, const void* src, uint64_t len);
    void upload_batch(std::span<const UploadSpan> spans);
    void zero_now(GpuBuffer& b, uint64_t offset, uint64_t size);
    void copy_now(GpuBuffer& src, uint64_t src_offset, GpuBuffer& dst, uint64_t dst_offset, uint64_t size);
    void wait_sim_fence();
    // Records into cmd, submits it alone and waits for the queue to go idle.
    void one_shot(const std::function<void(VkCommandBuffer)>& record);

    // Points every kernel's two sets at the buffers of the tables.
    void write_descriptor_sets(const BindingTable& sim, const BindingTable& render);
    void write_kernel_sets(Kernel& k, const BindingTable& sim, const BindingTable& render);

private:
    void create_instance(const std::vector<const char*>& extensions);
    // The device choice; with a surface, only families that can present to it.
    void choose_physical_device();
    void create_device(const std::vector<const char*>& extensions);
    void create_frame_objects();
};

}  // namespace kr
