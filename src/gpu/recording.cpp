/*
 * Turns the named barrier kinds into Vulkan memory barriers and feeds compute passes to a
 * CommandSink. A pass goes through bind, then push, dispatch and a closing barrier, so the next
 * compute pass sees its writes. The recorder carries the last pushed block from pass to pass.
 */
#include "gpu/recording.h"

#include <cstring>

#include "gpu/command_sink.h"
#include "gpu/gpu_context.h"

namespace kr {

namespace {

// A global memory barrier covers every buffer, so callers name no resources; it changes no image
// layout.
void global_barrier(VkCommandBuffer cb, VkPipelineStageFlags src_stage, VkAccessFlags src_access,
                    VkPipelineStageFlags dst_stage, VkAccessFlags dst_access) {
    VkMemoryBarrier mb{};
    mb.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    mb.srcAccessMask = src_access;
    mb.dstAccessMask = dst_access;
    vkCmdPipelineBarrier(cb, src_stage, dst_stage, 0, 1, &mb, 0, nullptr, 0, nullptr);
}

constexpr VkAccessFlags kShaderRW = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
constexpr VkPipelineStageFlags kCompute = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
constexpr VkPipelineStageFlags kTransfer = VK_PIPELINE_STAGE_TRANSFER_BIT;

}  // namespace

void compute_barrier(VkCommandBuffer cb, VkPipelineStageFlags dst_stage, VkAccessFlags dst_access) {
    global_barrier(cb, kCompute, VK_ACCESS_SHADER_WRITE_BIT, dst_stage, dst_access);
}

// There is no default case, so a kind added to the enum without a case here would record no
// barrier.
void record_barrier(VkCommandBuffer cb, BarrierKind kind) {
    constexpr VkAccessFlags kTransferRW = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    switch (kind) {
    case BarrierKind::pass: compute_barrier(cb, kCompute, kShaderRW); break;
    // The shader reads matter for order: the transfer must not overwrite words an earlier kernel
    // is still reading.
    case BarrierKind::before_transfer:
        global_barrier(cb, kCompute, kShaderRW, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT);
        break;
    case BarrierKind::after_transfer:
        global_barrier(cb, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT, kCompute, kShaderRW);
        break;
    case BarrierKind::before_readback: compute_barrier(cb, kTransfer, VK_ACCESS_TRANSFER_READ_BIT); break;
    case BarrierKind::between_copies:
        global_barrier(cb, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT);
        break;
    case BarrierKind::copy_then_read:
        global_barrier(cb, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer, VK_ACCESS_TRANSFER_READ_BIT);
        break;
    case BarrierKind::compute_rw: global_barrier(cb, kCompute, kShaderRW, kCompute, kShaderRW); break;
    case BarrierKind::readback_done: global_barrier(cb, kTransfer, kTransferRW, kCompute, kShaderRW); break;
    case BarrierKind::before_copies: global_barrier(cb, kCompute, kShaderRW, kTransfer, kTransferRW); break;
    case BarrierKind::after_uploads:
        global_barrier(cb, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer | kCompute, kShaderRW | kTransferRW);
        break;
    case BarrierKind::render_start:
        global_barrier(cb, kCompute | kTransfer, VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT,
                       kCompute | kTransfer, kShaderRW | kTransferRW);
        break;
    // Group counts are fetched in the draw-indirect stage, before the shader runs, so a barrier to
    // the compute stage alone could let the dispatch read old counts.
    case BarrierKind::before_indirect:
        compute_barrier(cb, kCompute | VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT,
                        kShaderRW | VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
        break;
    }
}

void push_pc(GpuContext& g, const PC& pc) { VulkanCommandSink(g, SetRole::simulation).push(pc); }

void PassRecorder::push(const PC& pc) {
    // last_ starts zeroed, equal to a default PC, so without pushed_ a first default block would
    // be skipped. A block pushed past this recorder, through push_pc or sink(), does not update
    // last_.
    if (pushed_ && std::memcmp(&last_, &pc, sizeof(PC)) == 0) return;
    sink_.push(pc);
    last_ = pc;
    pushed_ = true;
}

void PassRecorder::dispatch(const PC& pc, GroupCount groups) {
    push(pc);
    sink_.dispatch(groups.x, groups.y, groups.z);
    sink_.barrier(BarrierKind::pass);
}

void PassRecorder::dispatch_indirect(const PC& pc, const GpuBuffer& args, uint64_t offset) {
    push(pc);
    // The pass barrier after the kernel that wrote the counts covers shader access only, hence
    // this second one.
    sink_.barrier(BarrierKind::before_indirect);
    sink_.dispatch_indirect(args, offset);
    sink_.barrier(BarrierKind::pass);
}

bool PassRecorder::bind(const Kernel& k) {
    if (!k) return false;
    sink_.bind(k);
    return true;
}

// Always true: this form tests nothing itself and leaves the id to the sink.
bool PassRecorder::bind(KernelId id) {
    sink_.bind(id);
    return true;
}

}  // namespace kr
