#pragma once
// Where the frame's recordings put their commands. The Vulkan sink records
// into a command buffer; tests record into a plain list and assert on it.
#include <cstdint>
#include <optional>
#include <span>

#include <vulkan/vulkan.h>

#include "gpu/gpu_buffer.h"
#include "gpu/gpu_write.h"
#include "gpu/kernel.h"
#include "gpu/kernel_id.h"
#include "gpu/push_constants.h"
#include "gpu/recording.h"
#include "gpu/timestamps.h"

namespace kr {

struct GpuContext;

// The two timestamp pools of the frame: frameStamps and passStamps.
enum class StampPool { frame, pass };

// One layout change of a swapchain image (colour aspect, one mip, one layer).
struct ImageTransition {
    VkImageLayout from = VK_IMAGE_LAYOUT_UNDEFINED, to = VK_IMAGE_LAYOUT_UNDEFINED;
    VkAccessFlags src_access = 0, dst_access = 0;
    VkPipelineStageFlags src_stage = 0, dst_stage = 0;
};

class CommandSink {
public:
    virtual ~CommandSink() = default;

    // Begins the command buffer for one submit.
    virtual void begin() = 0;
    // Binds a kernel with its descriptor set of the sink's role. Dispatches
    // after binding a kernel that was never built record nothing.
    virtual void bind(KernelId id) = 0;
    virtual void bind_gpu_lua() = 0;
    virtual void bind(const Kernel& k) = 0;
    virtual void push(const PC& pc) = 0;
    virtual void dispatch(uint32_t x, uint32_t y = 1, uint32_t z = 1) = 0;
    // Dispatches the group counts that the three words at offset of args hold,
    // as kernels wrote them (args has the indirect usage).
    virtual void dispatch_indirect(const GpuBuffer& args, uint64_t offset) = 0;
    virtual void barrier(BarrierKind kind) = 0;
    // size VK_WHOLE_SIZE fills from offset to the end of the buffer.
    virtual void fill(const GpuBuffer& dst, uint64_t offset, uint64_t size, uint32_t value) = 0;
    virtual void copy(const GpuBuffer& src, const GpuBuffer& dst, std::span<const VkBufferCopy> regions) = 0;
    // An inline update: at most 65,536 bytes, a multiple of 4.
    virtual void update(const GpuBuffer& dst, uint64_t offset, std::span<const uint8_t> bytes) = 0;
    virtual void reset_queries(StampPool pool, uint32_t first, uint32_t count) = 0;
    virtual void timestamp(VkPipelineStageFlagBits stage, StampPool pool, uint32_t index) = 0;
    virtual void image_barrier(VkImage image, const ImageTransition& t) = 0;
    virtual void copy_to_image(const GpuBuffer& src, VkImage image, const VkBufferImageCopy& region) = 0;
    // Places the bytes of the frame's upload list in stagingFrame, in list
    // order, before the copies out of it are recorded.
    virtual void stage_frame_uploads(std::span<const PendingUpload> pending) = 0;

    // One copy of size bytes.
    void copy(const GpuBuffer& src, uint64_t src_offset, const GpuBuffer& dst, uint64_t dst_offset, uint64_t size);
    // A pass stamp at the bottom of the pipe, unless the sink leaves them out.
    void pass_stamp(PassStamp stamp) {
        if (pass_stamps_) timestamp(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, StampPool::pass, stamp_index(stamp));
    }
    // Whether pass_stamp writes (it does until told otherwise): lavapipe pays
    // about a millisecond for each timestamp, so the frame loop writes the
    // pass stamps only in the frames whose GPU sections the profiler takes
    // (pass_stamps_due). The frame stamps are always written.
    void set_pass_stamps(bool on) { pass_stamps_ = on; }
    // Frame stamp 0 at the top of the pipe, 1 at the bottom.
    void frame_stamp(uint32_t index);
    // Both pools of the frame, at the start of the simulation recording.
    void reset_frame_stamps();

private:
    bool pass_stamps_ = true;
};

// Records into the command buffer that is g.cmd when the sink is made.
class VulkanCommandSink final : public CommandSink {
public:
    VulkanCommandSink(GpuContext& g, SetRole role);

    void begin() override;
    void bind(KernelId id) override;
    void bind_gpu_lua() override;
    void bind(const Kernel& k) override;
    void push(const PC& pc) override;
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override;
    void dispatch_indirect(const GpuBuffer& args, uint64_t offset) override;
    void barrier(BarrierKind kind) override;
    void fill(const GpuBuffer& dst, uint64_t offset, uint64_t size, uint32_t value) override;
    void copy(const GpuBuffer& src, const GpuBuffer& dst, std::span<const VkBufferCopy> regions) override;
    void update(const GpuBuffer& dst, uint64_t offset, std::span<const uint8_t> bytes) override;
    void reset_queries(StampPool pool, uint32_t first, uint32_t count) override;
    void timestamp(VkPipelineStageFlagBits stage, StampPool pool, uint32_t index) override;
    void image_barrier(VkImage image, const ImageTransition& t) override;
    void copy_to_image(const GpuBuffer& src, VkImage image, const VkBufferImageCopy& region) override;
    void stage_frame_uploads(std::span<const PendingUpload> pending) override;

    using CommandSink::copy;

private:
    VkQueryPool pool(StampPool p) const;
    // Binds the bound kernel's pipeline for the pass_ pushed last.
    void bind_pass_pipeline();

    GpuContext& g_;
    VkCommandBuffer cb_;
    SetRole role_;
    bool bound_ = false;              // the last bind named a built kernel
    const Kernel* kernel_ = nullptr;  // that kernel
    VkPipeline pipe_ = VK_NULL_HANDLE;
    std::optional<int32_t> pass_;  // of the block pushed last
};

}  // namespace kr
