/*
 * Builds the file name of a sequence picture and the timing line of a run.
 */
#include "core/stages/last_frame.h"

#include <cstdio>

namespace kr {

std::string sequence_picture_path(const std::string& shot, int tick) {
    const size_t slash = shot.find_last_of("/\\");
    const size_t dot = shot.find_last_of('.');
    // In "a.b/shot" the dot comes before the slash, so nothing is cut: tick 7 gives
    // "a.b/shot_7.png".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? shot.substr(0, dot) : shot) + "_" + std::to_string(tick) + ".png";
}

std::string ran_line(int tick, int speed, double seconds) {
    // Ticks count from 0, so tick 59 means 60 frames.
    char line[160];
    std::snprintf(line, sizeof line, "ran %d frames at simulation speed x%d in %.2f s (%.2f ms per frame)\n", tick + 1,
                  speed, seconds, 1000.0 * seconds / (tick + 1));
    return line;
}

}  // namespace kr
