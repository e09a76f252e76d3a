#pragma once
// GPU timestamps: the per-frame plan of pass stamps and the profiler's
// intervals, read two frames late without waiting.
#include <array>
#include <cstdint>
#include <string_view>

#include <vulkan/vulkan.h>

namespace kr {

struct GpuContext;

// The pass stamps of a frame, each named for the work that starts at it.
// Stamps 0 to 17 are written every frame; 18 to 23 never are.
enum class PassStamp : uint32_t {
    cell_movement = 0,  // the simulation's first work
    entities = 1,
    displace = 2,
    rigid_bodies = 3,
    reactions = 4,  // reactions and burning
    sprites = 5,
    projectiles_fx = 6,  // projectiles, then the wand in hand
    render = 7,          // sky, fog and glow
    render_end = 8,
    projectile_spawn = 9,
    projectile_step = 10,
    explosion_anims = 11,
    particle_requests = 12,
    particles = 13,
    render_world = 14,  // the world at one pixel per cell
    render_copy = 15,   // the copy into the swapchain image
    window_pixels = 16,
    simulation_end = 17,  // after the read-back copies
};
inline constexpr uint32_t stamp_index(PassStamp s) { return static_cast<uint32_t>(s); }
inline constexpr uint32_t kPassStampsWritten = stamp_index(PassStamp::simulation_end) + 1;
inline constexpr uint32_t kGpuIntervalCount = 18;

struct GpuInterval {
    std::string_view name;
    PassStamp from, to;
    bool clamp;  // a later stamp below the earlier one counts as 0
};

inline constexpr std::array<GpuInterval, kGpuIntervalCount> kGpuIntervals{{
    {"cell movement", PassStamp::cell_movement, PassStamp::entities, false},
    {"entities", PassStamp::entities, PassStamp::displace, false},
    {"displace", PassStamp::displace, PassStamp::rigid_bodies, false},
    {"rigid bodies", PassStamp::rigid_bodies, PassStamp::reactions, false},
    {"reactions+burn", PassStamp::reactions, PassStamp::sprites, false},
    {"sprites", PassStamp::sprites, PassStamp::projectiles_fx, false},
    {"projectiles+fx", PassStamp::projectiles_fx, PassStamp::simulation_end, false},
    {"render+copy", PassStamp::render, PassStamp::render_end, false},
    {"fx: wand in hand", PassStamp::projectiles_fx, PassStamp::projectile_spawn, true},
    {"fx: projectile spawn", PassStamp::projectile_spawn, PassStamp::projectile_step, true},
    {"fx: projectile step", PassStamp::projectile_step, PassStamp::explosion_anims, true},
    {"fx: explosion anims", PassStamp::explosion_anims, PassStamp::particle_requests, true},
    {"fx: particle requests", PassStamp::particle_requests, PassStamp::particles, true},
    {"fx: particles", PassStamp::particles, PassStamp::simulation_end, true},
    {"render: sky, fog, glow", PassStamp::render, PassStamp::render_world, true},
    {"render: world (1 px per cell)", PassStamp::render_world, PassStamp::window_pixels, true},
    {"render: window pixels", PassStamp::window_pixels, PassStamp::render_copy, true},
    {"render: copy", PassStamp::render_copy, PassStamp::render_end, true},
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

}  // namespace kr
