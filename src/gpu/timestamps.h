#pragma once
// GPU timestamps: the per-frame plan of pass stamps and the profiler's
// intervals, read two frames late without waiting.
#include <array>
#include <cstdint>
#include <string_view>

#include <vulkan/vulkan.h>

namespace kr {

struct GpuContext;

// Pass stamps 0 to 17 are written every frame; 18 to 23 never are.
inline constexpr uint32_t kPassStampsWritten = 18;
inline constexpr uint32_t kGpuIntervalCount = 18;

struct GpuInterval {
    std::string_view name;
    uint32_t from, to;
    bool clamp;  // a later stamp below the earlier one counts as 0
};

inline constexpr std::array<GpuInterval, kGpuIntervalCount> kGpuIntervals{{
    {"cell movement", 0, 1, false},
    {"entities", 1, 2, false},
    {"displace", 2, 3, false},
    {"rigid bodies", 3, 4, false},
    {"reactions+burn", 4, 5, false},
    {"sprites", 5, 6, false},
    {"projectiles+fx", 6, 17, false},
    {"render+copy", 7, 8, false},
    {"fx: wand in hand", 6, 9, true},
    {"fx: projectile spawn", 9, 10, true},
    {"fx: projectile step", 10, 11, true},
    {"fx: explosion anims", 11, 12, true},
    {"fx: particle requests", 12, 13, true},
    {"fx: particles", 13, 17, true},
    {"render: sky, fog, glow", 7, 14, true},
    {"render: world (1 px per cell)", 14, 16, true},
    {"render: window pixels", 16, 15, true},
    {"render: copy", 15, 8, true},
}};

using GpuIntervals = std::array<double, kGpuIntervalCount>;  // milliseconds

GpuIntervals gpu_intervals(const std::array<uint64_t, kPassStampsWritten>& stamps, double period_ns);

// The pools of frame n's parity become frameStamps and passStamps.
void select_timestamp_pools(GpuContext& g, uint64_t frame);
// Resets frameStamps and passStamps on cmd, at the start of the simulation recording.
void reset_frame_timestamps(GpuContext& g);
// A pass stamp at the bottom of the pipe, on cmd.
void write_gpu_timestamp(GpuContext& g, uint32_t index);
// Frame stamp 0 at the top of the pipe, 1 at the bottom, on cmd.
void write_frame_stamp(GpuContext& g, uint32_t index);

// count stamps from first, without waiting; false (out untouched) when any
// is not ready.
bool read_timestamps(GpuContext& g, VkQueryPool pool, uint32_t first, uint32_t count, uint64_t* out);
// The profiler's intervals from the current passStamps; false while the tick
// is at most 2 or the stamps are not ready.
bool read_gpu_intervals(GpuContext& g, uint64_t tick, GpuIntervals& out);

} // namespace kr
