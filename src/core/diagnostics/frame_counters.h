#pragma once
// The frame loop's side of the profiler: the GPU section and counter names
// set at start-up, the per-frame counters, the GPU sections taken from last
// frame's stamps, and the GPU time of the latest finished frame.
#include <array>
#include <cstddef>
#include <optional>

#include "capture/frame_profiler.h"
#include "gpu/timestamps.h"

namespace kr {

inline constexpr std::array<const char*, 8> kFrameCounterNames{
    "entity slots", "runtime entities", "rigid bodies",     "contacts",
    "projectiles",  "sprite instances", "ticks this frame", "entity lights"};
inline constexpr int kContactsCounter = 3;

// Right after the profiler is made: the 18 GPU section names, the 8 counter
// names, and the slow threshold from KR_PERF_AUTO (milliseconds) when given.
void set_up_frame_profiler(FrameProfiler& profiler, const char* perf_auto);

// Counter values of the "submit + present" stage.
struct FrameCounters {
    int entity_slots = 0;
    int runtime_entities = 0;  // 0 without an entity world
    int rigid_bodies = 0;
    int projectiles = 0;       // count_live_projectiles of the read-back, 0 without one
    int sprite_instances = 0;  // PC ent_count
    bool tick_ran = false;
    int entity_lights = 0;
};

// Every counter but "contacts", which the "contact effects" stage stores
// with store_contact_count.
void store_frame_counters(FrameProfiler& profiler, const FrameCounters& counters);
void store_contact_count(FrameProfiler& profiler, int contacts);

// Live projectile slots: records whose 32-bit word at byte 60 (the serial) is not 0.
int count_live_projectiles(const void* records, size_t count, size_t record_bytes);

// Whether the frame writes its pass stamps: every frame while the run is
// profiled or its reports are asked for by switch (`every_frame`: KR_PROFILE,
// KR_PERF_AT, KR_PERF_AUTO), else one frame in kPassStampFrames, so that an
// F10 report still times the GPU sections in a frame of each run of them.
inline constexpr int kPassStampFrames = 8;
bool pass_stamps_due(bool every_frame, int frames_drawn);

// Which of last frame's pass stamps could be read.
struct GpuStampsRead {
    bool main = false;    // 0 to 8 and 17
    bool render = false;  // 14 to 16
    bool fx = false;      // 9 to 13
};

// The "input + camera" stage from the third frame on: GPU sections 0 to 7
// with the main stamps, 14 to 17 with the render stamps as well, 8 to 13
// only in a generated world with the fx stamps as well.
void store_gpu_sections(FrameProfiler& profiler, const GpuIntervals& intervals, const GpuStampsRead& read,
                        bool generated_world);

// GPU time of the latest finished frame: (stamp 17 - stamp 0) + (stamp 8 -
// stamp 7) when the main stamps were read and neither is negative, else the
// span of the two-stamp frame pool when read, else nothing.
std::optional<float> gpu_frame_total(const std::array<uint64_t, kPassStampsWritten>* pass_stamps,
                                     const std::array<uint64_t, 2>* frame_stamps, double period_ns);

}  // namespace kr
