#pragma once
// The frame's batched uploads, recorded at the head of the simulation command
// buffer as copies out of stagingFrame.
#include <cstdint>
#include <vector>

#include <vulkan/vulkan.h>

#include "gpu/gpu_write.h"

namespace kr {

class CommandSink;

// One copy command out of stagingFrame, with the transfer-to-transfer barrier
// that must come first when its destination was already copied into.
struct FrameCopy {
    GpuBuffer* dst = nullptr;
    bool barrier_before = false;
    std::vector<VkBufferCopy> regions;
};

struct FrameUploadPlan {
    std::vector<FrameCopy> copies;
    uint64_t staging_bytes = 0;  // bytes of stagingFrame in use
    bool final_barrier = false;  // transfer writes -> the kernels and later transfers
};

// Runs of ascending, non-overlapping writes into one buffer become one copy.
FrameUploadPlan plan_frame_uploads(const std::vector<PendingUpload>& pending);

// Before cmd is begun: a list larger than stagingFrame goes out at once
// through flush_gpu_writes.
void flush_oversized_frame_uploads(GpuWriteContext& w);

// After the command buffer is begun: records the pending list into the sink
// and empties it; the second form records into cmd.
void record_frame_uploads(GpuWriteContext& w, CommandSink& sink);
void record_frame_uploads(GpuWriteContext& w);

}  // namespace kr
