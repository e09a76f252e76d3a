/*
 * Selects query pools by frame parity, records stamps into them through VulkanCommandSink and
 * turns raw ticks into milliseconds. select_timestamp_pools sets the handles the other functions
 * use, so it comes before the frame's reset, writes and read. The selected pools were last used
 * two frames earlier, which is why a read can do without waiting.
 */
#include "gpu/timestamps.h"

#include "gpu/command_sink.h"
#include "gpu/gpu_context.h"

namespace kr {

GpuIntervals gpu_intervals(const std::array<uint64_t, kPassStampsWritten>& stamps, double period_ns) {
    GpuIntervals out{};
    for (std::size_t i = 0; i < kGpuIntervals.size(); ++i) {
        const GpuInterval& iv = kGpuIntervals[i];
        const uint64_t a = stamps[stamp_index(iv.from)], b = stamps[stamp_index(iv.to)];
        // The smaller value is always subtracted from the larger, since an unsigned difference
        // would wrap: a = 10, b = 7 gives -3, or 0 with clamp.
        const double ticks = b >= a ? double(b - a) : (iv.clamp ? 0.0 : -double(a - b));
        // Ticks times nanoseconds per tick, then to milliseconds: 2000 ticks at 50 ns give 0.1.
        out[i] = ticks * period_ns / 1e6;
    }
    return out;
}

void select_timestamp_pools(GpuContext& g, uint64_t frame) {
    // Pass pools sit at 0 and 1, frame pools at 2 and 3; frame 7 takes 1 and 3.
    g.passStamps = g.queryPools[frame % 2];
    g.frameStamps = g.queryPools[2 + frame % 2];
}

void reset_frame_timestamps(GpuContext& g) { VulkanCommandSink(g, SetRole::simulation).reset_frame_stamps(); }

void write_gpu_timestamp(GpuContext& g, uint32_t index) {
    VulkanCommandSink(g, SetRole::simulation).timestamp(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, StampPool::pass, index);
}

void write_frame_stamp(GpuContext& g, uint32_t index) { VulkanCommandSink(g, SetRole::simulation).frame_stamp(index); }

bool read_timestamps(GpuContext& g, VkQueryPool pool, uint32_t first, uint32_t count, uint64_t* out) {
    std::array<uint64_t, 24> tmp{};
    if (count > tmp.size()) return false;
    // Without the wait flag an unfinished query yields VK_NOT_READY, and tmp keeps partial results
    // away from out.
    const VkResult r = vkGetQueryPoolResults(g.dev, pool, first, count, count * sizeof(uint64_t), tmp.data(),
                                             sizeof(uint64_t), VK_QUERY_RESULT_64_BIT);
    if (r != VK_SUCCESS) return false;
    std::copy_n(tmp.begin(), count, out);
    return true;
}

bool read_gpu_intervals(GpuContext& g, uint64_t tick, GpuIntervals& out) {
    if (tick <= 2) return false;
    std::array<uint64_t, kPassStampsWritten> stamps{};
    if (!read_timestamps(g, g.passStamps, 0, kPassStampsWritten, stamps.data())) return false;
    out = gpu_intervals(stamps, g.timestampPeriod);
    return true;
}

}  // namespace kr
