/*
 * Records a frame's commands into a Vulkan command buffer. The sink remembers the bound kernel,
 * the pipeline in place and the last pushed pass_, because a kernel may have separate pipelines
 * per pass: both bind and push can therefore change the pipeline. Binding an unbuilt kernel turns
 * the following dispatches into no-ops, while barriers, fills and copies are still recorded.
 */
#include "gpu/command_sink.h"

#include <cstring>

#include "gpu/gpu_context.h"
#include "gpu/vk_check.h"

namespace kr {

// Forwards to the span overload, so a sink implements only that one.
void CommandSink::copy(const GpuBuffer& src, uint64_t src_offset, const GpuBuffer& dst, uint64_t dst_offset,
                       uint64_t size) {
    const VkBufferCopy region{src_offset, dst_offset, size};
    copy(src, dst, std::span(&region, 1));
}

void CommandSink::frame_stamp(uint32_t index) {
    timestamp(index == 0 ? VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT : VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, StampPool::frame,
              index);
}

// Vulkan requires a query to be reset before it is written again. The counts, 2 and 24, must cover
// every stamp index the frame writes.
void CommandSink::reset_frame_stamps() {
    reset_queries(StampPool::frame, 0, 2);
    reset_queries(StampPool::pass, 0, 24);
}

VulkanCommandSink::VulkanCommandSink(GpuContext& g, SetRole role) : g_(g), cb_(g.cmd), role_(role) {}

void VulkanCommandSink::begin() {
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    // The recording is good for one submit; it has to be recorded again before the next.
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vk_check(vkBeginCommandBuffer(cb_, &bi), "vkBeginCommandBuffer(g.cmd, &bi)");
}

void VulkanCommandSink::bind(KernelId id) { bind(g_.kernel(id)); }

void VulkanCommandSink::bind_gpu_lua() { bind(g_.gpuLua); }

void VulkanCommandSink::bind(const Kernel& k) {
    bound_ = static_cast<bool>(k);
    kernel_ = bound_ ? &k : nullptr;
    // Forgetting the old pipeline makes bind_pass_pipeline record a bind for the new kernel.
    pipe_ = VK_NULL_HANDLE;
    if (!bound_) return;
    bind_pass_pipeline();
    const VkDescriptorSet set = k.set(role_);
    vkCmdBindDescriptorSets(cb_, VK_PIPELINE_BIND_POINT_COMPUTE, k.layout, 0, 1, &set, 0, nullptr);
}

void VulkanCommandSink::push(const PC& pc) {
    // Uses the context's shared layout, not the kernel's, so a push also works while no built
    // kernel is bound.
    vkCmdPushConstants(cb_, g_.pl, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(PC), &pc);
    // The value outlives later binds. After a push with pass_ 3, binding another kernel asks at
    // once for its pipeline for pass 3, and a following push with pass_ 4 switches to the one for
    // 4.
    pass_ = pc.pass_;
    if (kernel_ && !kernel_->pass_pipes.empty()) bind_pass_pipeline();
}

void VulkanCommandSink::bind_pass_pipeline() {
    // Before the first push the sink does not know pass_: the pipeline that
    // reads it serves. Pipelines of one kernel share its layout, so the bound
    // set and the pushed block stay.
    const VkPipeline p = pass_ ? kernel_->pipeline_for(*pass_) : kernel_->pipe;
    // Repeated pushes that lead to the same pipeline record no further bind.
    if (p == pipe_) return;
    vkCmdBindPipeline(cb_, VK_PIPELINE_BIND_POINT_COMPUTE, p);
    pipe_ = p;
}

void VulkanCommandSink::dispatch(uint32_t x, uint32_t y, uint32_t z) {
    if (bound_) vkCmdDispatch(cb_, x, y, z);
}

void VulkanCommandSink::dispatch_indirect(const GpuBuffer& args, uint64_t offset) {
    if (bound_) vkCmdDispatchIndirect(cb_, args.buf, offset);
}

void VulkanCommandSink::barrier(BarrierKind kind) { record_barrier(cb_, kind); }

void VulkanCommandSink::fill(const GpuBuffer& dst, uint64_t offset, uint64_t size, uint32_t value) {
    vkCmdFillBuffer(cb_, dst.buf, offset, size, value);
}

void VulkanCommandSink::copy(const GpuBuffer& src, const GpuBuffer& dst, std::span<const VkBufferCopy> regions) {
    // Vulkan does not allow a copy with zero regions, so an empty list records nothing.
    if (!regions.empty()) vkCmdCopyBuffer(cb_, src.buf, dst.buf, static_cast<uint32_t>(regions.size()), regions.data());
}

void VulkanCommandSink::update(const GpuBuffer& dst, uint64_t offset, std::span<const uint8_t> bytes) {
    // A zero-sized update is invalid in Vulkan too.
    if (!bytes.empty()) vkCmdUpdateBuffer(cb_, dst.buf, offset, bytes.size(), bytes.data());
}

VkQueryPool VulkanCommandSink::pool(StampPool p) const {
    return p == StampPool::frame ? g_.frameStamps : g_.passStamps;
}

void VulkanCommandSink::reset_queries(StampPool p, uint32_t first, uint32_t count) {
    vkCmdResetQueryPool(cb_, pool(p), first, count);
}

void VulkanCommandSink::timestamp(VkPipelineStageFlagBits stage, StampPool p, uint32_t index) {
    vkCmdWriteTimestamp(cb_, stage, pool(p), index);
}

void VulkanCommandSink::image_barrier(VkImage image, const ImageTransition& t) {
    VkImageMemoryBarrier b{};
    b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    b.srcAccessMask = t.src_access;
    b.dstAccessMask = t.dst_access;
    b.oldLayout = t.from;
    b.newLayout = t.to;
    // Both families ignored: the barrier changes layout and access without moving the image to
    // another queue family.
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(cb_, t.src_stage, t.dst_stage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

void VulkanCommandSink::copy_to_image(const GpuBuffer& src, VkImage image, const VkBufferImageCopy& region) {
    vkCmdCopyBufferToImage(cb_, src.buf, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

// Maps stagingFrame and packs the uploads back to back without padding. Uploads of 16, 8 and 32
// bytes start at 0, 16 and 24, and the copies out of the buffer must count their source offsets
// the same way.
void VulkanCommandSink::stage_frame_uploads(std::span<const PendingUpload> pending) {
    if (pending.empty()) return;
    uint8_t* mp = nullptr;
    KR_VK(vkMapMemory(g_.dev, g_.stagingFrame.mem, 0, VK_WHOLE_SIZE, 0, (void**)&mp));
    uint64_t fill = 0;
    for (const PendingUpload& p : pending) {
        std::memcpy(mp + fill, p.bytes.data(), p.bytes.size());
        fill += p.bytes.size();
    }
    vkUnmapMemory(g_.dev, g_.stagingFrame.mem);
}

}  // namespace kr
