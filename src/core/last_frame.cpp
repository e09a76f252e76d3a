/*
 * Decides from the tick, options and time limit which frames are pictured and which ends the run,
 * and formats the related names and report.
 */
#include "core/last_frame.h"

#include <algorithm>
#include <cstdio>

#include "core/run_options.h"

namespace kr {

std::optional<ShotSequence> parse_shot_sequence(const char* text) {
    ShotSequence s;
    // All three numbers must parse; "100:10" gives no sequence.
    if (!text || std::sscanf(text, "%d:%d:%d", &s.start, &s.every, &s.count) != 3) return std::nullopt;
    return s;
}

LastFrameFlags decide_last_frame(const RunOptions& options, int tick, bool time_limit_passed,
                                 const std::optional<ShotSequence>& sequence, int last_sequence_tick) {
    LastFrameFlags f;
    // The tick check stops a repeated frame of one tick from being pictured twice.
    if (sequence && !options.shot.empty() && tick != last_sequence_tick && tick >= sequence->start) {
        const int every = std::max(1, sequence->every);
        const int steps = tick - sequence->start;
        // With 100:10:3 the ticks are 100, 110 and 120; at 130 the quotient is 3 and fails the
        // count.
        f.sequence_shot = steps % every == 0 && steps / every < sequence->count;
    }
    f.last_frame = (options.automated() && tick == options.frames) || (time_limit_passed && !options.shot.empty());
    f.picture_frame = f.last_frame || f.sequence_shot;
    return f;
}

std::string sequence_picture_path(const std::string& shot, int tick) {
    const size_t slash = shot.find_last_of("/\\");
    const size_t dot = shot.find_last_of('.');
    // In "out.d/shot" the dot precedes the slash, so nothing is cut.
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? shot.substr(0, dot) : shot) + "_" + std::to_string(tick) + ".png";
}

std::string ran_line(int tick, int speed, double seconds) {
    char line[160];
    // Ticks count from 0, so tick 59 means 60 frames.
    std::snprintf(line, sizeof line, "ran %d frames at simulation speed x%d in %.2f s (%.2f ms per frame)\n", tick + 1,
                  speed, seconds, 1000.0 * seconds / (tick + 1));
    return line;
}

}  // namespace kr
