#pragma once
// The frame statistics' two test logs: KR_FRAMESTAT's line for a slow frame
// and KR_PERFLOG's line every 60th frame.
#include <cstddef>
#include <string>

namespace kr {

struct FrameTimes {
    double frame_ms = 0;           // this frame: the time between two passes of the loop
    double smoothed_frame_ms = 0;  // smooth_sample of those
    double gpu_ms = 0;             // the GPU time of the latest finished frame
    double region_step_ms = 0;     // this frame's region step and tile spawn scripts; 0 without a tick
    double spawns_ms = 0;
};

struct PerfCounts {
    int entity_slots = 0;       // GPU entity slots in use
    size_t runtime_entities = 0;
    int projectiles = 0;        // live slots of last frame's projectile read-back, 0 without one
    size_t native_scripts = 0;  // the entities the empty tag finds
};

inline constexpr double kSlowFrameMs = 40;
inline constexpr int kSlowFrameFirst = 6;  // the first frames start up and are slow by nature
inline constexpr int kPerfLineEvery = 60;

// "slow frame ..." with its newline for a frame from kSlowFrameFirst on that took more than kSlowFrameMs, else
// empty.
std::string slow_frame_line(int frame, const FrameTimes& t);
// "perf frame ..." with its newline at every kPerfLineEvery-th frame, else empty.
std::string perf_line(int frame, const FrameTimes& t, const PerfCounts& c);

}  // namespace kr
