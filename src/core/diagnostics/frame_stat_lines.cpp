/*
 * Formats the two frame logs as text and leaves the printing to the caller, with an empty string
 * for a frame that has no line.
 */
#include "core/diagnostics/frame_stat_lines.h"

#include <cstdio>

namespace kr {

std::string slow_frame_line(int frame, const FrameTimes& t) {
    // A frame of exactly 40 ms gives no line; the negated test also turns away a NaN.
    if (frame < kSlowFrameFirst || !(t.frame_ms > kSlowFrameMs)) return {};
    char line[160];
    std::snprintf(line, sizeof line, "slow frame %d: %.1f ms (region step %.1f ms, spawns %.1f ms, gpu %.1f ms)\n",
                  frame, t.frame_ms, t.region_step_ms, t.spawns_ms, t.gpu_ms);
    return line;
}

std::string perf_line(int frame, const FrameTimes& t, const PerfCounts& c) {
    // Frame 0 passes too, as 0 % 60 is 0.
    if (frame % kPerfLineEvery != 0) return {};
    char line[200];
    std::snprintf(line, sizeof line,
                  "perf frame %d: %.1f ms per frame, gpu %.1f ms, entities %d, runtime %zu, projectiles %d, native "
                  "scripts %zu\n",
                  frame, t.smoothed_frame_ms, t.gpu_ms, c.entity_slots, c.runtime_entities, c.projectiles,
                  c.native_scripts);
    return line;
}

}  // namespace kr
