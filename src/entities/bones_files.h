#pragma once
// The bones files of the game's save folder (entity files that earlier runs
// left), which the player ghosts carry as items. They are outside input: a
// file is taken only when it is a regular file, not a symlink, of 1 to
// kMaxBonesFileBytes bytes, and holds a well-formed document whose root is an
// Entity element.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

constexpr size_t kMaxBonesFileBytes = size_t(1) << 20;

// The full paths found at start-up, in directory order; the engine core sets
// them once, before the game family is bound.
const std::vector<std::string>& bones_files();
void set_bones_files(std::vector<std::string> paths);

// The file's bytes when it passes the checks above; otherwise false with the
// reason ("cannot be opened", "not a regular file", "empty", "larger than
// 1048576 bytes", "shorter than its size", "bad XML", "no entity").
bool read_bones_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);

// Prints "SpawnApparition: bones file <path>: <reason>" on standard error,
// once per path for the whole run.
void report_refused_bones_file(const std::string& path, const std::string& reason);

}  // namespace kr
