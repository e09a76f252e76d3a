/*
 * Turns pending host writes into copy commands out of one staging buffer: planning groups them
 * without touching the GPU, then recording replays the plan into a sink. List order is kept, so a
 * later write to the same bytes wins. Lists too large for the buffer must be flushed before
 * recording, which otherwise throws.
 */
#include "gpu/frame_uploads.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "gpu/command_sink.h"
#include "gpu/gpu_context.h"

namespace kr {

FrameUploadPlan plan_frame_uploads(const std::vector<PendingUpload>& pending) {
    FrameUploadPlan plan;
    std::vector<const GpuBuffer*> copied;
    FrameCopy current;
    uint64_t last_end = 0;
    auto emit = [&] {
        if (current.regions.empty()) return;
        // Vulkan does not order two copies by itself, so a repeated destination needs a barrier to
        // keep the later bytes on top.
        current.barrier_before = std::find(copied.begin(), copied.end(), current.dst) != copied.end();
        if (!current.barrier_before) copied.push_back(current.dst);
        GpuBuffer* dst = current.dst;
        plan.copies.push_back(std::move(current));
        current = {};
        current.dst = dst;
    };
    for (const PendingUpload& p : pending) {
        // Writes to one buffer at [0,16), [32,48) and [8,12) give two copies: 8 lies below the
        // last end, 48, so the third write starts a new one.
        if (p.dst != current.dst || p.offset < last_end) emit();
        current.dst = p.dst;
        current.regions.push_back({plan.staging_bytes, p.offset, p.bytes.size()});
        last_end = p.offset + p.bytes.size();
        plan.staging_bytes += p.bytes.size();
    }
    // The last run has no following write to close it.
    emit();
    plan.final_barrier = !plan.copies.empty();
    return plan;
}

void flush_oversized_frame_uploads(GpuWriteContext& w) {
    uint64_t total = 0;
    for (const PendingUpload& p : *w.pending) total += p.bytes.size();
    if (total > w.g->stagingFrame.size) flush_gpu_writes(w);
}

void record_frame_uploads(GpuWriteContext& w, CommandSink& sink) {
    GpuContext& g = *w.g;
    std::vector<PendingUpload>& pending = *w.pending;
    const FrameUploadPlan plan = plan_frame_uploads(pending);
    if (plan.staging_bytes > g.stagingFrame.size)
        throw std::runtime_error("frame uploads of " + std::to_string(plan.staging_bytes) +
                                 " bytes do not fit stagingFrame: flush_oversized_frame_uploads must run first");
    if (plan.copies.empty()) return;
    sink.stage_frame_uploads(pending);
    for (const FrameCopy& c : plan.copies) {
        if (c.barrier_before) sink.barrier(BarrierKind::between_copies);
        sink.copy(g.stagingFrame, *c.dst, c.regions);
    }
    // Cleared only after staging has read the list; the plan's copies do not point into it.
    pending.clear();
    if (plan.final_barrier) sink.barrier(BarrierKind::after_uploads);
}

void record_frame_uploads(GpuWriteContext& w) {
    VulkanCommandSink sink(*w.g, SetRole::simulation);
    record_frame_uploads(w, sink);
}

}  // namespace kr
