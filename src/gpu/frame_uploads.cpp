#include "gpu/frame_uploads.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "gpu/gpu_context.h"
#include "gpu/vk_check.h"

namespace kr {

FrameUploadPlan plan_frame_uploads(const std::vector<PendingUpload>& pending)
{
    FrameUploadPlan plan;
    std::vector<const GpuBuffer*> copied;
    FrameCopy current;
    uint64_t last_end = 0;
    auto emit = [&] {
        if (current.regions.empty())
            return;
        current.barrier_before = std::find(copied.begin(), copied.end(), current.dst) != copied.end();
        if (!current.barrier_before)
            copied.push_back(current.dst);
        GpuBuffer* dst = current.dst;
        plan.copies.push_back(std::move(current));
        current = {};
        current.dst = dst;
    };
    for (const PendingUpload& p : pending) {
        if (p.dst != current.dst || p.offset < last_end)
            emit();
        current.dst = p.dst;
        current.regions.push_back({plan.staging_bytes, p.offset, p.bytes.size()});
        last_end = p.offset + p.bytes.size();
        plan.staging_bytes += p.bytes.size();
    }
    emit();
    plan.final_barrier = !plan.copies.empty();
    return plan;
}

void flush_oversized_frame_uploads(GpuWriteContext& w)
{
    uint64_t total = 0;
    for (const PendingUpload& p : *w.pending)
        total += p.bytes.size();
    if (total > w.g->stagingFrame.size)
        flush_gpu_writes(w);
}

void record_frame_uploads(GpuWriteContext& w)
{
    GpuContext& g = *w.g;
    std::vector<PendingUpload>& pending = *w.pending;
    const FrameUploadPlan plan = plan_frame_uploads(pending);
    if (plan.staging_bytes > g.stagingFrame.size)
        throw std::runtime_error("frame uploads of " + std::to_string(plan.staging_bytes) +
                                 " bytes do not fit stagingFrame: flush_oversized_frame_uploads must run first");
    if (plan.copies.empty())
        return;
    uint8_t* mp = nullptr;
    KR_VK(vkMapMemory(g.dev, g.stagingFrame.mem, 0, VK_WHOLE_SIZE, 0, (void**)&mp));
    uint64_t fill = 0;
    for (const PendingUpload& p : pending) {
        std::memcpy(mp + fill, p.bytes.data(), p.bytes.size());
        fill += p.bytes.size();
    }
    vkUnmapMemory(g.dev, g.stagingFrame.mem);

    for (const FrameCopy& c : plan.copies) {
        if (c.barrier_before) {
            VkMemoryBarrier mb{};
            mb.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
            mb.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
            mb.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
            vkCmdPipelineBarrier(g.cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &mb, 0,
                                 nullptr, 0, nullptr);
        }
        vkCmdCopyBuffer(g.cmd, g.stagingFrame.buf, c.dst->buf, static_cast<uint32_t>(c.regions.size()),
                        c.regions.data());
    }
    pending.clear();
    if (!plan.final_barrier)
        return;

    VkMemoryBarrier mb{};

    mb.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    mb.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    mb.dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_READ_BIT |
                       VK_ACCESS_TRANSFER_WRITE_BIT;
    vkCmdPipelineBarrier(g.cmd, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, 0, 1, &mb, 0, nullptr,
                         0, nullptr);
}

} // namespace kr
