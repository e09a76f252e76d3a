#include "gpu/recording.h"

#include <cstring>

#include "gpu/gpu_context.h"

namespace kr {

namespace {

void global_barrier(VkCommandBuffer cb, VkPipelineStageFlags src_stage, VkAccessFlags src_access,
                    VkPipelineStageFlags dst_stage, VkAccessFlags dst_access)
{
    VkMemoryBarrier mb{};
    mb.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    mb.srcAccessMask = src_access;
    mb.dstAccessMask = dst_access;
    vkCmdPipelineBarrier(cb, src_stage, dst_stage, 0, 1, &mb, 0, nullptr, 0, nullptr);
}

constexpr VkAccessFlags kShaderRW = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
constexpr VkPipelineStageFlags kCompute = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
constexpr VkPipelineStageFlags kTransfer = VK_PIPELINE_STAGE_TRANSFER_BIT;

} // namespace

void compute_barrier(VkCommandBuffer cb, VkPipelineStageFlags dst_stage, VkAccessFlags dst_access)
{
    global_barrier(cb, kCompute, VK_ACCESS_SHADER_WRITE_BIT, dst_stage, dst_access);
}

void record_barrier(VkCommandBuffer cb, BarrierKind kind)
{
    switch (kind) {
    case BarrierKind::pass:
        compute_barrier(cb, kCompute, kShaderRW);
        break;
    case BarrierKind::before_transfer:
        global_barrier(cb, kCompute, kShaderRW, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT);
        break;
    case BarrierKind::after_transfer:
        global_barrier(cb, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT, kCompute, kShaderRW);
        break;
    case BarrierKind::before_readback:
        compute_barrier(cb, kTransfer, VK_ACCESS_TRANSFER_READ_BIT);
        break;
    case BarrierKind::between_copies:
        global_barrier(cb, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT, kTransfer, VK_ACCESS_TRANSFER_WRITE_BIT);
        break;
    }
}

void push_pc(GpuContext& g, const PC& pc)
{
    vkCmdPushConstants(g.cmd, g.pl, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(PC), &pc);
}

void PassRecorder::pass(const Kernel& k, const PC& pc, GroupCount groups)
{
    if (!k)
        return;
    vkCmdBindPipeline(g_.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, k.pipe);
    const VkDescriptorSet set = k.set(role_);
    vkCmdBindDescriptorSets(g_.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, k.layout, 0, 1, &set, 0, nullptr);
    if (!pushed_ || std::memcmp(&last_, &pc, sizeof(PC)) != 0) {
        push_pc(g_, pc);
        last_ = pc;
        pushed_ = true;
    }
    vkCmdDispatch(g_.cmd, groups.x, groups.y, 1);
    record_barrier(g_.cmd, BarrierKind::pass);
}

void PassRecorder::phases(const Kernel& k, PC& pc, std::span<const int32_t> passes, GroupCount groups)
{
    const int32_t saved = pc.pass_;
    for (int32_t p : passes) {
        pc.pass_ = p;
        pass(k, pc, groups);
    }
    pc.pass_ = saved;
}

} // namespace kr
