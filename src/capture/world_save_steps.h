#pragma once
// The two moments of a run that use a world file and its companion: loading
// them before the first areas are built, and writing them at exit. A file
// that the start-up could not read is never overwritten: at exit it is first
// kept aside as "<path>.refused". Only a regular file or a path where nothing
// is is read or written.
#include <cstdint>
#include <string>
#include <vector>

#include "capture/world_state_file.h"

namespace kr {

// How the start-up found one of the two files.
enum class SaveFileStanding { missing, read, refused, not_regular };

// What the start-up learned, for the exit step.
struct WorldSave {
    std::string path;
    SaveFileStanding world = SaveFileStanding::missing;
    SaveFileStanding companion = SaveFileStanding::missing;
    std::vector<std::string> kept_lines;  // companion lines the run could not take
};

inline std::string companion_path(const std::string& world_path) { return world_path + ".state"; }

// Loads the world file into the store ("loaded <n> stored tiles from <path>";
// "world file <path> not loaded: <reason>" when it exists and cannot be read),
// then, when the world file loaded or does not exist, the companion
// ("world state: <n> material conversions, <n> globals", and
// "world state: <n> lines not taken, kept" when some were not).
WorldSave load_world_at_start(const std::string& path, int32_t check, const WorldSaveTargets& t);

// Keeps refused files aside, saves the store ("saving <n> tiles to <path>: ok"
// or "failed") and writes the companion. A world file path that held no
// regular file at start-up is not written, nor its companion.
void save_world_at_exit(const WorldSave& save, int32_t check, const WorldSaveTargets& t);

}  // namespace kr
